/*
 * Keeps typing counts in memory through a recorder and persists them as one JSON file. Each
 * recording call reads the clock once, passes the allowsRecording gate, updates the recorder and
 * arms a delayed save. When that save fires, it copies the recorder's state and hands the copy to
 * the file queue, where encoding and writing happen away from the typing thread. Writes, deletes
 * and the marker used by flush share that serial queue, so their order there is the order in which
 * they were requested.
 */
#include "NorvantaIME/Statistics/TypingStats.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "NorvantaIME/Runtime/NativeCore.h"
#include "NorvantaIME/Statistics/StatsCalendar.h"
#include "NorvantaIME/Statistics/TypingStatsMenu.h"
#include "platform/AtomicFile.h"
#include "platform/AtomicReplace.h"
#include "platform/BackgroundQueue.h"
#include "platform/MainQueue.h"

namespace norvanta {

namespace {

constexpr std::chrono::milliseconds kSaveDelay{30000};
constexpr double kSecureCheckInterval = 2;

// Kept apart from the function-local static in shared(), so sharedIfCreated can look without
// triggering construction.
std::atomic<TypingStats*> sharedService{nullptr};

// True when the key is missing or holds anything but a Boolean.
bool switchValue(const platform::UserDefaults& defaults, const char* key) {
  // Only a stored false yields false. The type test comes first, so get<bool> is never reached for
  // a string or number, where it would throw.
  const auto value = defaults.value(key);
  return !(value && value->is_boolean()) || value->get<bool>();
}

// When encoding fails, the write is not attempted and the file on disk stays as it was. Either
// step puts its reason in the same string, so the log line covers both.
void writeStatsFile(const TypingStatsData& data, const std::string& path, platform::SystemLog& log) {
  std::string error;
  const auto bytes = data.encoded(&error);
  // Owner-only from the moment the temporary file exists: the counts say when the user types.
  if (!bytes || !platform::writeFileAtomically(path, *bytes, &error, 0600)) {
    log.write("タイピングの記録を保存できませんでした: " + error);
  }
}

}  // namespace

// filePath_ is built from environment_, which has already taken over the argument: members are
// initialized in declaration order, and the header declares environment_ first. Swapping those
// declarations would read an unconstructed folder.
TypingStats::TypingStats(Environment environment)
    : environment_(std::move(environment)),
      filePath_((std::filesystem::path(environment_.folder) / "stats.json").string()),
      self_(std::make_shared<TypingStats*>(this)) {
  enabled_ = switchValue(*environment_.defaults, kTypingStatsEnabledKey);
  perAppEnabled_ = switchValue(*environment_.defaults, kTypingStatsPerAppKey);

  // A save cut off between writing and renaming left its temporary; one an hour old is no running
  // write's, and the core sweeps its own files'.
  platform::SweepStaleTemporaries(
      environment_.folder, [](std::string_view stem) { return stem == "stats.json"; },
      std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));

  std::optional<TypingStatsData> data;
  std::error_code missing;
  // symlink_status does not follow links, so a dangling link counts as present and ends up set
  // aside below. No file at all is the normal first run: nothing is logged and the recorder keeps
  // its initial state.
  if (std::filesystem::symlink_status(filePath_, missing).type() != std::filesystem::file_type::not_found && !missing) {
    std::string error = "読み込めません";
    std::ifstream in(filePath_, std::ios::binary);
    std::stringstream bytes;
    // Inserting an empty file's buffer sets failbit, so a zero-byte file never reaches decode and
    // is treated as unreadable.
    if (in && bytes << in.rdbuf() && !in.bad()) data = TypingStatsData::decode(bytes.str(), &error);
    if (!data) {
      // One wrong value fails the whole file; keep it for the user instead of saving an empty
      // history over up to a year of counts.
      std::error_code ec;
      // An earlier stats.json.broken is replaced. The error-code form turns a failed rename into
      // part of the log message instead of an exception out of the constructor.
      std::filesystem::rename(filePath_, filePath_ + ".broken", ec);
      environment_.log->write("タイピングの記録 " + filePath_ + " を読めませんでした (" + error + ")" +
                              (ec ? "。退避もできませんでした: " + ec.message() : "。stats.json.broken に退避しました"));
    }
  }
  if (data) {
    recorder.history = std::move(data->days);
    recorder.bestSpeed = data->bestSpeed;
    recorder.bestSpeedDay = std::move(data->bestSpeedDay);
  }
  recorder.rollOver(now());
}

// Dropping self_ makes the weak lock in a pending save fail. The exchange clears the shared
// pointer only if it refers to this object, so destroying a separately built service leaves the
// process's one registered.
TypingStats::~TypingStats() {
  self_.reset();
  TypingStats* expected = this;
  sharedService.compare_exchange_strong(expected, nullptr);
}

TypingStats& TypingStats::shared() {
  // Never destroyed: the file queue may still be writing while the process exits.
  static TypingStats* const service = [] {
    static auto* fileQueue = new platform::BackgroundQueue();
    Environment environment;
    environment.defaults = &platform::standardUserDefaults();
    environment.secureInput = &platform::secureInput();
    environment.mainQueue = &platform::mainQueue();
    environment.fileQueue = fileQueue;
    environment.log = &platform::systemLog();
    environment.now = &StatsCalendar::nowAbsolute;
    environment.folder = defaultFolder(&NativeCore::shared());
    auto* made = new TypingStats(std::move(environment));
    sharedService.store(made);
    return made;
  }();
  return *service;
}

TypingStats* TypingStats::sharedIfCreated() { return sharedService.load(); }

std::string TypingStats::defaultFolder(const NativeCore* core) { return coreDataDirectory(core).string(); }

bool TypingStats::allowsRecording(double t) {
  if (!enabled_) return false;
  // The secure-input state is cached: after a check at t = 10, a call at 12 reuses the answer and
  // one at 12.1 asks again. A clock set backwards also forces a new check, otherwise the old
  // answer could last until time caught up.
  if (t < secureCheckedAt_ || t - secureCheckedAt_ > kSecureCheckInterval) {
    secureCheckedAt_ = t;
    secureInput_ = environment_.secureInput && environment_.secureInput->isEnabled();
  }
  return !secureInput_;
}

void TypingStats::recordKey(KeyKind kind) {
  const double t = now();
  if (!allowsRecording(t)) return;
  // Any kind other than backspace and conversion space counts as a plain key.
  const TypingKeyKind k = kind == backspaceKey         ? TypingKeyKind::backspaceKey
                          : kind == conversionSpaceKey ? TypingKeyKind::conversionKey
                                                       : TypingKeyKind::plainKey;
  recorder.recordKey(k, t);
  scheduleSave();
}

void TypingStats::recordCharacter(char32_t scalar, const std::optional<std::string>& bundleID) {
  const double t = now();
  if (!allowsRecording(t)) return;
  // With the per-app switch off the event is still recorded, only without its bundle identifier.
  recorder.recordCharacter(scalar, perAppEnabled_ ? bundleID : std::nullopt, t);
  scheduleSave();
}

void TypingStats::recordCommit(const std::u16string& text, int64_t deleteBefore,
                               const std::optional<std::string>& bundleID) {
  const double t = now();
  if (!allowsRecording(t)) return;
  recorder.recordCommit(text, deleteBefore, perAppEnabled_ ? bundleID : std::nullopt, t);
  scheduleSave();
}

std::vector<platform::MenuItem> TypingStats::menuItems(const std::string& action) {
  return TypingStatsMenu::items(*this, action);
}

// Counts gathered so far stay, and a save already pending still writes them.
void TypingStats::setEnabled(bool on) {
  enabled_ = on;
  environment_.defaults->setValue(kTypingStatsEnabledKey, on);
  if (!on) recorder.lastScript = TypingScript::none;
}

void TypingStats::setPerAppEnabled(bool on) {
  perAppEnabled_ = on;
  environment_.defaults->setValue(kTypingStatsPerAppKey, on);
}

void TypingStats::scheduleSave() {
  // Later events do not push the timer back: with changes at 0 s and 29 s, both are written at 30
  // s, so steady typing cannot postpone saving forever.
  if (saveScheduled_) return;
  saveScheduled_ = true;
  environment_.mainQueue->postAfter(kSaveDelay, [weak = std::weak_ptr<TypingStats*>(self_)] {
    if (auto self = weak.lock()) (*self)->save();
  });
}

void TypingStats::save() {
  // Reset even when there is nothing to write; otherwise scheduleSave would never arm another
  // timer.
  saveScheduled_ = false;
  if (!recorder.dirty) return;
  recorder.dirty = false;
  // The job owns its snapshot and path, so recording can go on meanwhile and the service may be
  // gone when it runs. The log must outlive the queue's work.
  environment_.fileQueue->post(
      [data = recorder.snapshot(), path = filePath_, log = environment_.log] { writeStatsFile(data, path, *log); });
}

void TypingStats::clear() {
  recorder.reset(now());
  recorder.dirty = false;
  // Queued rather than done here: a write posted earlier finishes first and is then deleted, so it
  // cannot bring the old counts back.
  environment_.fileQueue->post([path = filePath_] {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  });
}

void TypingStats::flush() {
  // The delayed save, when it comes, finds nothing changed.
  save();
  // Shared ownership, because after a timed-out wait the queue may still run the marker when this
  // function has returned. Calling flush from the file queue itself would block the marker and use
  // up the whole wait.
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  environment_.fileQueue->post([done] { done->set_value(); });
  finished.wait_for(std::chrono::seconds(5));
}

}  // namespace norvanta
