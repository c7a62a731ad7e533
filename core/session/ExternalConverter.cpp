/*
 * Converts kana to kanji through a separate helper process that answers one line of text per
 * request, and combines it with a second converter. A call runs from Request or Learn through Send
 * to Start, which launches the helper when needed and waits for its READY line. gate_ guards the
 * process and both caches, but Start can let go of it while waiting, so state has to be read again
 * afterwards. Failures stop the process and are counted, and too many in a row take the helper out
 * of use. HybridConverter chooses between the converters on each call.
 */
#include "core/session/ExternalConverter.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "core/session/Log.h"
#include "core/support/Utf.h"

namespace vastrel {

namespace fs = std::filesystem;

namespace {

// Keeps empty parts and returns at least one: an empty text gives one empty part, which lets
// ParseReply call front() without a check.
std::vector<std::u16string> Split(std::u16string_view text, char16_t separator) {
  std::vector<std::u16string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    parts.emplace_back(text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start));
    if (end == std::u16string_view::npos) return parts;
    start = end + 1;
  }
}

// Candidates of a reply joined for a whole reading: each segment's first candidate.
std::u16string JoinFirst(const std::vector<MozcConverter::Segment>& segments) {
  std::u16string text;
  for (const auto& s : segments) text += s.Candidates.empty() ? s.Reading : s.Candidates.front();
  return text;
}

// The wait limit of the calling thread.
struct CallLimit {
  bool active = false;
  std::chrono::steady_clock::time_point deadline;
  bool startFailed = false;
};
// Initial-exec: the library is loaded with dlopen, and a general-dynamic thread-local would be
// allocated lazily by __tls_get_addr in each thread, which the leak checker of the sanitizer
// build misreads at exit in some layouts (its tracer crashed; the server then ended with status
// 1). The static TLS surplus every loader keeps for dlopen holds these few bytes.
__attribute__((tls_model("initial-exec"))) thread_local CallLimit t_limit;

std::optional<std::chrono::steady_clock::time_point> Deadline() {
  if (!t_limit.active) return std::nullopt;
  return t_limit.deadline;
}

// Never negative: a deadline already passed gives 0, meaning no time left to wait.
int MsUntil(std::chrono::steady_clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// `ms`, cut to what the thread's wait limit leaves.
int Within(int ms) {
  const auto deadline = Deadline();
  return deadline ? std::min(ms, MsUntil(*deadline)) : ms;
}

}  // namespace

// Just the outermost object on a thread sets the limit. A nested one leaves the running deadline
// alone, so inner calls cannot extend it, and its destructor does not clear it.
HelperWaitLimit::HelperWaitLimit(std::chrono::milliseconds limit) : outer_(!t_limit.active) {
  if (outer_) t_limit = {true, std::chrono::steady_clock::now() + limit, false};
}

HelperWaitLimit::HelperWaitLimit() : HelperWaitLimit(std::chrono::milliseconds(MozcConverter::TimeoutMs)) {}

HelperWaitLimit::~HelperWaitLimit() {
  if (outer_) t_limit = {};
}

MozcConverter::MozcConverter(fs::path helperPath, std::optional<fs::path> profileDirectory, Timeouts timeouts)
    : helperPath_(std::move(helperPath)), profileDirectory_(std::move(profileDirectory)), timeouts_(timeouts) {}

MozcConverter::~MozcConverter() { Dispose(); }

// The error_code overload makes an unreadable or absent path count as not installed instead of
// throwing.
bool MozcConverter::IsInstalled() const {
  std::error_code ec;
  return fs::is_regular_file(helperPath_, ec);
}

bool MozcConverter::IsAvailable() const {
  // The file is looked up on each call, so a helper removed while running is noticed. The failure
  // count goes back to zero on a reply, so it measures failures in a row.
  return IsInstalled() && failures_ < MaxFailures && !missingDependency_;
}

bool MozcConverter::MissingDependency() const { return missingDependency_; }

int MozcConverter::Failures() const { return failures_; }

// Replaces the characters that structure the protocol with spaces. Without this a line break in
// the user's text would end the request early, and a tab would shift its fields. The length stays
// the same.
std::u16string MozcConverter::Clean(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out)
    if (c == u'\t' || c == u'\n' || c == u'\r' || c == UnitSeparator || c == RecordSeparator) c = u' ';
  return out;
}

// Records are segments; within one, the first field is the reading and the rest are candidates.
// Fields きょう, 今日, 京, 今日 give the reading きょう with 今日 and 京: repeats and empty fields are dropped
// and the helper's order is kept. Records without a reading are skipped, so the result can be
// empty.
std::vector<MozcConverter::Segment> MozcConverter::ParseReply(std::u16string_view reply) {
  std::vector<Segment> segments;
  for (const auto& record : Split(reply, RecordSeparator)) {
    auto fields = Split(record, UnitSeparator);
    if (fields.front().empty()) continue;
    Segment segment{fields.front(), {}};
    std::set<std::u16string> seen;
    for (size_t i = 1; i < fields.size(); ++i) {
      if (fields[i].empty() || !seen.insert(fields[i]).second) continue;
      segment.Candidates.push_back(fields[i]);
    }
    segments.push_back(std::move(segment));
  }
  return segments;
}

// Under a wait limit the lock may come back without being owned, so callers test owns_lock()
// before touching shared state.
MozcConverter::Lock MozcConverter::Hold() const {
  if (const auto deadline = Deadline()) return Lock(gate_, *deadline);
  return Lock(gate_);
}

// Returns a helper that is ready, or null when it is still starting and this call should not wait
// longer. A failed start is reported by throwing, which Send turns into a counted failure. The
// lock must be held on entry and is held again on return, though it may be released in between.
ExternalProcess* MozcConverter::Start(Lock& lock) {
  for (;;) {
    if (process_ && process_->HasExited()) {
      // StartFailed always throws, so the reset below is reached just for a helper that had been
      // ready and ended later; the loop then starts a new one.
      if (!ready_) StartFailed(std::nullopt);
      process_.reset();
    }
    if (process_ && ready_) return process_.get();
    if (!process_) {
      // Once per call: a second start would wait as long again.
      if (t_limit.active && t_limit.startFailed) return nullptr;
      std::vector<std::string> arguments;
      if (profileDirectory_) {
        std::error_code ec;
        fs::create_directories(*profileDirectory_, ec);
        arguments.push_back(profileDirectory_->string());
      }
      // Absolute, since the helper starts in its own folder.
      const fs::path program = fs::absolute(helperPath_);
      ExternalProcess::StartFailure failure;
      auto process = ExternalProcess::Start(program, arguments, program.parent_path(), failure);
      if (!process) {
        // A program that cannot be executed will not become executable by trying again.
        missingDependency_ = true;
        t_limit.startFailed = true;
        Log::Warn("Mozc の変換ヘルパーを起動できません (" + failure.Message + ")。ほかの変換エンジンで変換します。");
        throw std::runtime_error("起動できませんでした");
      }
      process_ = std::move(process);
      ready_ = false;
      // Kept in a member, so that several calls waiting in turn share one start time-out instead
      // of each beginning its own.
      startedAt_ = Clock::now();
      ++starts_;
    }
    // Waiting for READY, within the start time-out counted from the helper's start.
    const int startLeft = MsUntil(startedAt_ + std::chrono::milliseconds(timeouts_.Start));
    const bool limited = t_limit.active;
    // Without a limit the wait is cut into turns of StartTurnMs, so that other threads get a
    // chance at the lock in between.
    const int wait = limited ? Within(startLeft) : std::min(startLeft, StartTurnMs);
    const auto line = process_->ReadLine(wait);
    if (line && *line == "READY") {
      Log::Info(u"Mozc の変換エンジンを起動しました。");
      ready_ = true;
      return process_.get();
    }
    // Gives up on any line other than READY, on closed output, or when this wait used up all the
    // start time that was left. A wait cut short by the caller's limit is smaller than startLeft
    // and does not count as a failed start.
    if (line || process_->OutputClosed() || wait >= startLeft) StartFailed(line);
    // Still starting: a limited call leaves it to the next one; others take turns with them.
    if (limited) return nullptr;
    // Another thread may stop or replace the helper while the lock is free. The start number shows
    // this even if process_ is set again; in that case the new helper is used if ready and
    // otherwise left alone.
    const uint64_t mine = starts_;
    lock.unlock();
    std::this_thread::yield();
    lock.lock();
    if (starts_ != mine || !process_) return ready_ && process_ ? process_.get() : nullptr;
  }
}

// Cleans up after a failed start and always throws. It first gives the process a moment to exit,
// because the exit code tells a helper that can never run, which is put out of use at once, from
// one that may work next time.
void MozcConverter::StartFailed(const std::optional<std::string>& line) {
  t_limit.startFailed = true;
  if (process_->WaitForExit(Within(timeouts_.Exit)) && process_->ExitCode() == ExternalProcess::NotExecutable) {
    missingDependency_ = true;
    char code[16];
    std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(*process_->ExitCode()));
    Log::Warn(std::string("Mozc の変換ヘルパーを起動できません (必要なプログラムかライブラリが無い: 終了コード 0x") + code +
              ")。ほかの変換エンジンで変換します。");
  }
  process_->Kill();
  process_.reset();
  ready_ = false;
  throw std::runtime_error("起動に失敗しました: " + (line ? *line : std::string("応答なし")));
}

// Sends one line and reads one line. Nullopt covers both a helper not ready in time, which is not
// counted, and a real failure, which is.
std::optional<std::string> MozcConverter::Send(Lock& lock, const std::string& request) {
  try {
    ExternalProcess* process = Start(lock);
    if (!process) return std::nullopt;  // still starting; not a failure
    // A request is only sent with time left to read its reply, so no reply is left behind
    // to be taken for the next request's.
    const int wait = Within(timeouts_.Reply);
    if (wait <= 0) return std::nullopt;
    if (!process->Write(request + "\n")) throw std::runtime_error("ヘルパーに書き込めませんでした");
    if (auto line = process->ReadLine(wait)) {
      failures_ = 0;
      return line;
    }
    Log::Warn("Mozc が応答しませんでした (" + std::to_string(timeouts_.Reply) + "ms)。");
    // Stopping the helper also discards a late reply, which would otherwise be read as the answer
    // to the next request.
    Fail();
    return std::nullopt;
  } catch (const std::exception& e) {
    Log::Warn(std::string("Mozc を使えませんでした: ") + e.what());
    Fail();
    return std::nullopt;
  }
}

void MozcConverter::Fail() {
  ++failures_;
  StopProcess();
}

void MozcConverter::StopProcess() {
  if (process_) process_->Kill();
  process_.reset();
  ready_ = false;
}

void MozcConverter::RememberCandidates(const Segment& segment) {
  // Simple bound on memory: past the limit the whole map is emptied rather than its oldest
  // entries. The test comes before the insertion, so the map can briefly hold one entry more than
  // MaxCached.
  if (candidates_.size() > MaxCached) candidates_.clear();
  candidates_[segment.Reading] = segment.Candidates;
}

std::optional<std::vector<MozcConverter::Segment>> MozcConverter::Request(const std::optional<std::u16string>& context,
                                                                          std::u16string_view reading) {
  if (reading.empty() || !IsAvailable()) return std::nullopt;
  const std::u16string cleanContext = Clean(context.value_or(u""));
  const std::u16string cleanReading = Clean(reading);
  // Clean has removed tabs from both parts, so the tab separates them without ambiguity.
  const std::u16string key = cleanContext + u"\t" + cleanReading;
  Lock lock = Hold();
  if (!lock.owns_lock()) return std::nullopt;  // busy past this call's wait limit
  try {
    if (const auto it = conversions_.find(key); it != conversions_.end()) {
      // The candidates are stored again on a cache hit because the two maps are emptied
      // independently; the lists may be gone while the conversion is still here.
      if (it->second)
        for (const auto& s : *it->second) RememberCandidates(s);
      return it->second;
    }
    const auto reply = Send(lock, "C\t" + ToUtf8(cleanContext) + "\t" + ToUtf8(cleanReading));
    // No reply is not cached, so the next call asks again; an empty reply is an answer and is
    // stored below as "no conversion".
    if (!reply) return std::nullopt;
    if (conversions_.size() > MaxCached) conversions_.clear();
    if (reply->empty()) {
      conversions_[key] = std::nullopt;
      return std::nullopt;
    }
    auto segments = ParseReply(ToUtf16(*reply));
    for (const auto& s : segments) RememberCandidates(s);
    conversions_[key] = segments;
    return segments;
  } catch (const std::exception& e) {
    Log::Warn(std::string("Mozc を使えませんでした: ") + e.what());
    Fail();
    return std::nullopt;
  }
}

std::optional<std::vector<ConversionClause>> MozcConverter::ConvertClauses(std::u16string_view hiragana,
                                                                           const std::optional<std::u16string>& context) {
  const auto segments = Request(context.value_or(u""), hiragana);
  if (!segments || segments->empty()) return std::nullopt;
  std::vector<ConversionClause> clauses;
  // A segment without candidates keeps its reading as text, so the clauses still cover the whole
  // input.
  for (const auto& s : *segments) clauses.push_back({s.Reading, s.Candidates.empty() ? s.Reading : s.Candidates.front()});
  return clauses;
}

std::optional<std::u16string> MozcConverter::Convert(std::u16string_view hiragana) {
  const auto clauses = ConvertClauses(hiragana, std::nullopt);
  if (!clauses) return std::nullopt;
  std::u16string text;
  for (const auto& c : *clauses) text += c.Text;
  return text;
}

std::vector<std::u16string> MozcConverter::Candidates(std::u16string_view reading) {
  {
    // The inner block releases the lock before Request takes it again on the same thread.
    const Lock lock = Hold();
    if (!lock.owns_lock()) return {};
    if (const auto it = candidates_.find(std::u16string(reading)); it != candidates_.end()) return it->second;
  }
  const auto segments = Request(u"", reading);
  if (!segments || segments->empty()) return {};
  // A reading taken as one segment offers its full list. One split into several has no list for
  // the whole, so the first candidates are joined into a single suggestion.
  if (segments->size() == 1) return segments->front().Candidates;
  return {JoinFirst(*segments)};
}

void MozcConverter::Learn(const std::optional<std::u16string>& context, const std::vector<ConversionClause>& clauses) {
  if (clauses.empty() || !IsAvailable()) return;
  std::u16string text;
  for (const auto& c : clauses) {
    // Separates the clauses; after the first one text is never empty, since it holds at least a
    // unit separator.
    if (!text.empty()) text += RecordSeparator;
    text += Clean(c.Reading) + UnitSeparator + Clean(c.Text);
  }
  Lock lock = Hold();
  if (!lock.owns_lock()) return;
  // A learned choice shows at the next request.
  candidates_.clear();
  conversions_.clear();
  const auto reply = Send(lock, "L\t" + ToUtf8(Clean(context.value_or(u""))) + "\t" + ToUtf8(text));
  // Counts just the entries the helper confirmed. The counter is reset before the save request, so
  // a failed save is not repeated until SaveEvery more entries are confirmed.
  if (reply && *reply == "OK" && ++learnedSinceSave_ >= SaveEvery) {
    learnedSinceSave_ = 0;
    Send(lock, "S");
  }
}

// Starts the helper in the background with a tiny request, so the first real conversion need not
// wait for it. The wait limit is per thread and does not reach this one. The thread stays joinable
// until Dispose, which makes repeated calls do nothing.
void MozcConverter::WarmUp() {
  std::lock_guard lock(warmGate_);
  if (warmUp_.joinable()) return;
  warmUp_ = std::thread([this] { Request(u"", u"あ"); });
}

void MozcConverter::ClearCache() {
  const Lock lock(gate_);
  candidates_.clear();
  conversions_.clear();
}

void MozcConverter::Dispose() {
  {
    std::lock_guard lock(warmGate_);
    // Joined before gate_ is taken: the thread's request needs that lock, so joining while holding
    // it would deadlock. The thread also uses this object and must end before it is destroyed.
    if (warmUp_.joinable()) warmUp_.join();
  }
  const Lock lock(gate_);
  if (!process_) return;
  if (!process_->HasExited()) {
    // Asks the helper to quit and kills it if it does not end within the exit time-out. A second
    // Dispose finds no process and returns early.
    process_->Write("Q\n");
    if (!process_->WaitForExit(timeouts_.Exit)) process_->Kill();
  }
  process_.reset();
  ready_ = false;
}

// ---- hybrid -------------------------------------------------------------------------------

HybridConverter::HybridConverter(std::function<ConversionEngine()> engine, std::shared_ptr<MozcConverter> mozc,
                                 std::shared_ptr<IKanjiConverter> system, CandidateSource systemCandidates)
    : engine_(std::move(engine)),
      mozc_(std::move(mozc)),
      system_(std::move(system)),
      systemCandidates_(std::move(systemCandidates)) {}

// The engine setting is fetched through a function on each call, so a change applies without
// building a new converter.
bool HybridConverter::UseMozc() const {
  return engine_() != ConversionEngine::System && mozc_ && mozc_->IsAvailable();
}

// Even when the setting asks for Mozc alone, the other converter steps in once the helper is
// absent or out of use.
bool HybridConverter::UseSystem() const {
  return engine_() != ConversionEngine::Mozc || !mozc_ || !mozc_->IsAvailable();
}

std::optional<std::u16string> HybridConverter::Convert(std::u16string_view hiragana) {
  if (UseMozc())
    if (auto text = mozc_->Convert(hiragana)) return text;
  // Evaluated after the attempt above, so a failure that has just put the helper out of use
  // already lets the other converter answer this same call.
  if (UseSystem() && system_) return system_->Convert(hiragana);
  return std::nullopt;
}

std::optional<std::vector<ConversionClause>> HybridConverter::ConvertClauses(
    std::u16string_view hiragana, const std::optional<std::u16string>& context) {
  if (UseMozc())
    if (auto clauses = mozc_->ConvertClauses(hiragana, context)) return clauses;
  if (UseSystem() && system_) return system_->ConvertClauses(hiragana, context);
  return std::nullopt;
}

void HybridConverter::Learn(const std::optional<std::u16string>& context, const std::vector<ConversionClause>& clauses) {
  if (UseMozc()) mozc_->Learn(context, clauses);
}

std::vector<std::u16string> HybridConverter::Candidates(std::u16string_view reading) {
  const bool mozc = UseMozc();
  std::vector<std::u16string> list = mozc ? mozc_->Candidates(reading) : std::vector<std::u16string>{};
  // With the helper out of use the other converter's candidates are all there is.
  if (!systemCandidates_ || (engine_() == ConversionEngine::Mozc && mozc)) return list;
  // The helper's candidates come first and duplicates keep their earlier place: 今日, 京 merged with
  // 京, 強 gives 今日, 京, 強.
  for (auto& c : systemCandidates_(reading))
    if (std::find(list.begin(), list.end(), c) == list.end()) list.push_back(std::move(c));
  return list;
}

}  // namespace vastrel
