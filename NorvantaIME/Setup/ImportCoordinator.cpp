/*
 * Brings words from other input methods into the user dictionary, on request or in an automatic
 * run. For macOS, Google and file sources, preview reads and normalises the words and compares
 * them with the saved dictionary, and performImport adds what the preview carries. Vastrel takes
 * another path: the core does both the dry run and the import and answers with JSON counts. The
 * automatic run uses the same preview and addWords steps and leaves summary lines, which a later
 * notice shows once if something was added.
 */
#include "NorvantaIME/Setup/ImportCoordinator.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <limits>

#include "NorvantaIME/Runtime/NativeCore.h"
#include "NorvantaIME/Settings/SettingsModel.h"
#include "NorvantaIME/Setup/GoogleUserDictionary.h"
#include "NorvantaIME/Setup/TextReplacementsReader.h"
#include "platform/MainQueue.h"
#include "platform/SystemLog.h"
#include "platform/UserDefaults.h"
#include "platform/Utf.h"

namespace norvanta {

namespace fs = std::filesystem;

namespace {

constexpr std::u16string_view kMacHint =
    u"代わりに「システム設定」→「キーボード」→「ユーザ辞書」(テキスト置換) で語を選び (⌘A ですべて)、"
    u"デスクトップなどへドラッグして書き出した .plist を「ファイルから読み込む…」で読み込んでください。";
constexpr std::u16string_view kGoogleHint =
    u"Google 日本語入力の「辞書ツール」の「管理」→「選択した辞書をエクスポート」で書き出したファイルを"
    u"「ファイルから読み込む…」で読み込むこともできます。";
constexpr std::u16string_view kMacPermission =
    u"macOS のユーザ辞書のファイル (~/Library/KeyboardServices/TextReplacements.db) を読む許可がありませんでした。"
    u"macOS のバージョンや設定によっては、このファイルはほかのアプリから読めないように保護されています。";
// Follows a source's display name in the automatic summary, hence the leading colon; the long
// permission text is for the preview.
constexpr std::u16string_view kMacProtectedLine =
    u": macOS の保護で読めませんでした (設定の「ユーザー辞書」から書き出したファイルを読み込めます)";
constexpr std::u16string_view kEffectiveNext = u"次に入力欄を切り替えたときから効きます。";
constexpr std::u16string_view kNoticeNote =
    u"macOS 標準の日本語入力と Google 日本語入力からは、ユーザー辞書 (登録した単語) だけを読み込めます。"
    u"変換の学習履歴はそれぞれの日本語入力の中に外から読めない形で保存されているため、引き継げません。"
    u"学習履歴まで引き継げるのは Vastrel からだけです。";

std::u16string number(long long n) { return platform::utf8ToUtf16(std::to_string(n)); }

// The prefix goes before each part and the separator only between parts: "a" and "b" with a
// newline and "・" give "・a", a newline and "・b". No parts give an empty string.
std::u16string joined(const std::vector<std::u16string>& parts, std::u16string_view separator,
                      std::u16string_view prefix = {}) {
  std::u16string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += prefix;
    out += parts[i];
  }
  return out;
}

// The bytes of a file chosen or found for import; nothing when it cannot be read or is larger
// than any real dictionary export.
std::optional<std::vector<uint8_t>> readImportBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes;
  char buffer[65536];
  // The last read usually comes up short and sets the fail bit, but gcount still tells how much
  // arrived. The tail is therefore appended before the loop condition ends the loop.
  while (in) {
    in.read(buffer, sizeof buffer);
    const auto got = static_cast<size_t>(in.gcount());
    // Checked before the append, so the vector never grows beyond the limit, whatever the size of
    // the file.
    if (bytes.size() + got > kMaxImportFileBytes) return std::nullopt;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  // Reaching the end also sets the fail bit, so only the bad bit tells a real read error from a
  // normal finish. A partly read file is not returned.
  if (in.bad()) return std::nullopt;
  return bytes;
}

ImportFailure failure(std::u16string message, bool offerFile) { return ImportFailure{std::move(message), offerFile}; }

// Holds what the window layer registers for the shared coordinator. The presenter is not owned, so
// it must stay valid until another one or null replaces it.
struct SharedNotice {
  ImportNoticePresenter* presenter = nullptr;
  std::function<void()> openUserDictionary;
};
SharedNotice& sharedNotice() {
  static SharedNotice notice;
  return notice;
}

// The shared coordinator's notice goes to whatever window layer started since.
class SharedNoticePresenter final : public ImportNoticePresenter {
 public:
  bool present(const std::u16string& title, const std::u16string& text,
               const std::function<void()>& openUserDictionary) override {
    // Looked up at each call and not stored, so a presenter registered after the shared
    // coordinator was built is still found. With none registered the answer is false, and
    // showImportNotice writes to the log instead.
    ImportNoticePresenter* presenter = sharedNotice().presenter;
    return presenter != nullptr && presenter->present(title, text, openUserDictionary);
  }
};

}  // namespace

std::string_view rawValue(ImportSource source) {
  switch (source) {
    case ImportSource::vastrel: return "vastrel";
    case ImportSource::macOS: return "macOS";
    case ImportSource::google: return "google";
    case ImportSource::file: return "file";
  }
  return "";
}

std::optional<ImportSource> importSourceFromRawValue(std::string_view raw) {
  // Compares against rawValue, so the names are spelled in one place and the two functions stay
  // inverse. The match is exact: "macOS" is found, "macos" is not.
  for (ImportSource source : kAllImportSources) {
    if (rawValue(source) == raw) return source;
  }
  return std::nullopt;
}

std::u16string_view displayName(ImportSource source) {
  switch (source) {
    case ImportSource::vastrel: return u"Vastrel";
    case ImportSource::macOS: return u"macOS のユーザ辞書";
    case ImportSource::google: return u"Google 日本語入力";
    case ImportSource::file: return u"ファイル";
  }
  return u"";
}

// Strict on purpose of the counts: the flag and all nine numbers must be present with the right
// type, or there is no summary at all. A caller thus never shows a missing count as zero.
std::optional<VastrelImportSummary> VastrelImportSummary::decode(const std::optional<std::string>& json) {
  if (!json) return std::nullopt;
  // The last argument turns exceptions off, so broken JSON comes back as a discarded value, which
  // the next line tests.
  const auto value = nlohmann::json::parse(*json, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  VastrelImportSummary summary;
  const auto found = value.find("found");
  if (found == value.end() || !found->is_boolean()) return std::nullopt;
  summary.found = found->get<bool>();
  const std::pair<const char*, int*> counts[] = {
      {"userWords", &summary.userWords},         {"userWordsDuplicate", &summary.userWordsDuplicate},
      {"englishWords", &summary.englishWords},   {"japaneseWords", &summary.japaneseWords},
      {"conversions", &summary.conversions},     {"translations", &summary.translations},
      {"languages", &summary.languages},         {"modelPrefixes", &summary.modelPrefixes},
      {"configKeys", &summary.configKeys}};
  for (const auto& [key, field] : counts) {
    const auto it = value.find(key);
    if (it == value.end() || !it->is_number_integer()) return std::nullopt;
    const auto n = it->get<long long>();
    // The range is checked on the wide value before it is narrowed; 3000000000 fits long long but
    // not int, so it yields no summary.
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return std::nullopt;
    *field = static_cast<int>(n);
  }
  return summary;
}

long long VastrelImportSummary::total() const {
  // The first operand is widened, so the whole sum runs in 64 bits and several counts near the int
  // limit cannot overflow. Duplicates are left out because they add nothing.
  return static_cast<long long>(userWords) + englishWords + japaneseWords + conversions + translations + languages +
         modelPrefixes + configKeys;
}

std::vector<std::u16string> VastrelImportSummary::lines() const {
  std::vector<std::u16string> out;
  // Counts of zero give no line. With 12 user words, 3 conversions and zeros elsewhere the result
  // is two lines, "ユーザー辞書 12 語" and "変換の学習 3 件".
  auto add = [&out](long long n, std::u16string_view head, std::u16string_view unit) {
    if (n > 0) out.push_back(std::u16string(head) + number(n) + std::u16string(unit));
  };
  // performImport recognises this line by its opening words and leaves it out of the list of other
  // things, so a change of wording here must be made there too.
  add(userWords, u"ユーザー辞書 ", u" 語");
  add(static_cast<long long>(englishWords) + japaneseWords, u"英単語 / 日本語の語の一覧 ", u" 語");
  add(conversions, u"変換の学習 ", u" 件");
  add(translations, u"英訳の学習 ", u" 件");
  add(static_cast<long long>(languages) + modelPrefixes, u"英語 / 日本語の判定の学習 ", u" 件");
  add(configKeys, u"設定 ", u" 項目");
  return out;
}

// A function the core does not offer leaves its callback empty, and callers test for that before
// calling. The callbacks hold a reference to the core, which must outlive the link.
ImportCoreLink ImportCoreLink::of(const NativeCore& core) {
  ImportCoreLink link;
  const auto& f = core.functions();
  if (f.importVastrelFunction != nullptr) link.importVastrel = [&core](bool apply) { return core.importVastrel(apply); };
  if (f.importVastrelOnceFunction != nullptr) {
    link.importVastrelOnce = [&core] { return core.takeText(core.functions().importVastrelOnceFunction()); };
  }
  if (f.reloadSettingsFunction != nullptr) link.reloadSettings = [&core] { core.reloadSettings(); };
  return link;
}

ImportCoordinator& ImportCoordinator::shared() {
  // Runs once, on the first call. The services that show a notice or open the dictionary go
  // through sharedNotice() when they are used, so setSharedNoticePresenter may be called before or
  // after this.
  static ImportCoordinator coordinator([] {
    Services services;
    services.model = &SettingsModel::shared();
    services.defaults = &platform::standardUserDefaults();
    services.mainQueue = &platform::mainQueue();
    services.log = &platform::systemLog();
    services.core = ImportCoreLink::of(NativeCore::shared());
    const char* home = std::getenv("HOME");
    services.home = home != nullptr ? fs::path(home) : fs::path();
    static SharedNoticePresenter presenter;
    services.notice = &presenter;
    services.openUserDictionary = [] {
      if (sharedNotice().openUserDictionary) sharedNotice().openUserDictionary();
    };
    return services;
  }());
  return coordinator;
}

void ImportCoordinator::setSharedNoticePresenter(ImportNoticePresenter* presenter,
                                                 std::function<void()> openUserDictionary) {
  sharedNotice() = SharedNotice{presenter, std::move(openUserDictionary)};
}

fs::path ImportCoordinator::textReplacementsPath() const {
  return services_.home / "Library" / "KeyboardServices" / "TextReplacements.db";
}

fs::path ImportCoordinator::googleDictionaryPath() const {
  return services_.home / "Library" / "Application Support" / "Google" / "JapaneseInput" / "user_dictionary.db";
}

// Takes the list from storage again, so comparisons and additions start from what is saved and not
// from an older copy in the model.
void ImportCoordinator::reloadUserWords() { services_.model->userWords = services_.model->loadUserWords(); }

// Reads one source into normalised words, a count of rejected ones and a detail text for the
// message. Failures leave as a thrown ImportFailure with the text for the user, which preview
// catches and returns.
ImportCoordinator::ReadWords ImportCoordinator::readWords(ImportSource source, const std::optional<fs::path>& url) {
  const auto lf = std::u16string(u"\n");
  switch (source) {
    case ImportSource::macOS: {
      ReadingWordPairs pairs;
      try {
        pairs = readMacTextReplacements(textReplacementsPath(), services_.temporaryRoot);
      } catch (const ImportError& error) {
        switch (error.kind()) {
          case ImportError::Kind::notFound: throw failure(u"macOS のユーザ辞書が見つかりませんでした。", true);
          case ImportError::Kind::permissionDenied:
            // runAutomaticImport compares a failure's message with this exact text to recognise
            // the permission case, so both places must build it from the same parts in the same
            // order.
            throw failure(std::u16string(kMacPermission) + lf + std::u16string(kMacHint), true);
          case ImportError::Kind::invalidFormat: throw failure(error.message() + lf + std::u16string(kMacHint), true);
        }
      }
      NormalizedWords normalized = normalizeImportedPairs(pairs);
      return ReadWords{std::move(normalized.words), normalized.rejected, {}};
    }
    case ImportSource::google: {
      const fs::path path = googleDictionaryPath();
      std::error_code error;
      // The error_code overload does not throw; a lookup that fails counts as not found.
      if (!fs::exists(path, error)) {
        throw failure(u"Google 日本語入力のユーザー辞書が見つかりませんでした。" + lf + std::u16string(kGoogleHint), true);
      }
      const auto bytes = readImportBytes(path);
      if (!bytes) throw failure(u"Google 日本語入力のユーザー辞書を読めませんでした。" + lf + std::u16string(kGoogleHint), true);
      ReadingWordPairs pairs;
      try {
        pairs = parseGoogleUserDictionary(*bytes);
      } catch (const ImportError&) {
        // The parser's own message is replaced by one that adds how to export the dictionary by
        // hand, and the flag points the user to the file source.
        throw failure(u"Google 日本語入力のユーザー辞書の形式を読み取れませんでした。" + lf + std::u16string(kGoogleHint),
                      true);
      }
      NormalizedWords normalized = normalizeImportedPairs(pairs);
      return ReadWords{std::move(normalized.words), normalized.rejected, {}};
    }
    case ImportSource::file: {
      if (!url) throw failure(u"ファイルが選ばれていません。", false);
      const std::u16string name = platform::utf8ToUtf16(url->filename().string());
      const auto bytes = readImportBytes(*url);
      if (!bytes) throw failure(name + u" を読めませんでした。", false);
      ParsedImportFile parsed;
      try {
        parsed = parseImportFile(*bytes);
      } catch (const ImportError& error) {
        // The user has already chosen a file, so the failure does not offer importing one as a way
        // out.
        throw failure(error.message(), false);
      }
      // Goes right after the source name in the preview message and names the file, its recognised
      // format and its encoding. The other sources leave the detail empty.
      std::u16string detail =
          u" (" + name + u"、" + std::u16string(label(parsed.format)) + u"・" + parsed.encoding + u")";
      return ReadWords{std::move(parsed.words), parsed.skipped, std::move(detail)};
    }
    case ImportSource::vastrel: break;
  }
  // Vastrel has no word list to read here; preview sends it to previewVastrel before calling this.
  throw failure(u"ファイルが選ばれていません。", false);
}

ImportPreviewResult ImportCoordinator::preview(ImportSource source, const std::optional<fs::path>& url) {
  if (source == ImportSource::vastrel) return previewVastrel();
  ReadWords read;
  try {
    read = readWords(source, url);
  } catch (const ImportFailure& f) {
    return f;
  } catch (const std::exception& e) {
    return failure(u"読み込めませんでした: " + platform::utf8ToUtf16(e.what()), false);
  }
  // The count of new words is only right against the saved dictionary, so the list is loaded again
  // before the comparison.
  reloadUserWords();
  std::vector<std::pair<std::u16string, std::u16string>> existing;
  for (const auto& entry : services_.model->userWords.get()) existing.emplace_back(entry.reading, entry.word);
  NewImportedWords fresh = newImportedWords(read.words, existing);
  const int newCount = static_cast<int>(fresh.words.size());
  // With 10 words read, 7 of them new and 3 duplicates, the message says 10 found, 7 to add and 3
  // skipped. Rejected readings are not among the 10 and get a line of their own.
  std::u16string message = std::u16string(displayName(source)) + read.detail + u" から " + number(read.words.size()) +
                           u" 語が見つかりました。新しい " + number(newCount) + u" 語をユーザー辞書に追加します";
  message += fresh.duplicates > 0 ? u" (登録済みの " + number(fresh.duplicates) + u" 語は飛ばします)。" : u"。";
  if (read.skipped > 0) message += u"\n読みがかなでない " + number(read.skipped) + u" 件 (英字の略語など) は読み込みません。";
  return ImportPreview{source, std::move(message), newCount, fresh.duplicates, std::move(fresh.words)};
}

ImportPreviewResult ImportCoordinator::previewVastrel() {
  std::optional<VastrelImportSummary> summary;
  // False asks the core for a dry run; performImport passes true. A core without the function and
  // an answer that does not decode both end in the failure below.
  if (services_.core.importVastrel) summary = VastrelImportSummary::decode(services_.core.importVastrel(false));
  if (!summary) return failure(u"Vastrel のデータを確かめられませんでした。", false);
  if (!summary->found) return failure(u"Vastrel のデータ (~/Library/Application Support/Vastrel) が見つかりませんでした。", false);
  const long long total = summary->total();
  std::u16string message =
      total < 1 ? std::u16string(u"引き継ぐものはありません (Vastrel の内容はすべて Norvanta に入っています)。")
                : u"Vastrel から次のものを引き継ぎます (今の Norvanta の内容は消さずに足し合わせます。"
                  u"Vastrel のファイルはそのまま残します):\n" +
                      joined(summary->lines(), u"\n", u"・");
  // The total is a 64-bit sum while the preview holds an int, so a larger total is capped instead
  // of wrapping. The word list stays empty because the core does the import itself.
  const int count = static_cast<int>(std::min<long long>(total, std::numeric_limits<int>::max()));
  return ImportPreview{ImportSource::vastrel, std::move(message), count, summary->userWordsDuplicate, {}};
}

// Returns how many words were added and how many were already there. An added count of 0 can mean
// nothing new or a failed save; lastWriteFailed_ tells them apart and is reset on each call.
std::pair<int, int> ImportCoordinator::addWords(const std::vector<ImportedWord>& words) {
  lastWriteFailed_ = false;
  reloadUserWords();
  std::vector<std::pair<std::u16string, std::u16string>> existing;
  for (const auto& entry : services_.model->userWords.get()) existing.emplace_back(entry.reading, entry.word);
  // Compared afresh even when the words come from a preview, because the dictionary may have
  // changed since. A word added in between is counted as a duplicate and not stored twice.
  NewImportedWords fresh = newImportedWords(words, existing);
  // With nothing new the file is not written and the core is not told to reload.
  if (fresh.words.empty()) return {0, fresh.duplicates};
  // Starts from a copy of the full list, so existing entries keep their content and order and the
  // new ones follow them.
  std::vector<UserWordEntry> entries = services_.model->userWords.get();
  for (const auto& word : fresh.words) {
    UserWordEntry entry;
    entry.reading = word.reading;
    entry.word = word.word;
    entries.push_back(std::move(entry));
  }
  services_.model->userWords = std::move(entries);
  if (!services_.model->saveUserWords()) {
    // Nothing reached the file: the list goes back to what the file holds, and no count claims otherwise.
    lastWriteFailed_ = true;
    reloadUserWords();
    return {0, fresh.duplicates};
  }
  // Comes after the save, so that the core is told only about words that were really written.
  if (services_.core.reloadSettings) services_.core.reloadSettings();
  return {static_cast<int>(fresh.words.size()), fresh.duplicates};
}

std::u16string ImportCoordinator::performImport(const ImportPreview& preview) {
  if (preview.source != ImportSource::vastrel) {
    const auto [added, duplicates] = addWords(preview.words);
    if (lastWriteFailed_) {
      const auto& error = services_.model->errorMessage.get();
      return u"ユーザー辞書に保存できませんでした: " + platform::utf8ToUtf16(error.value_or(""));
    }
    // The preview's duplicates are not among its words, so the two counts do not overlap. If the
    // preview skipped 3 and 1 of its new words was registered meanwhile, the message reports 4.
    return number(added) + u" 件を追加しました (重複 " + number(preview.duplicates + duplicates) + u" 件はスキップ)。\n" +
           std::u16string(kEffectiveNext);
  }
  std::optional<VastrelImportSummary> summary;
  if (services_.core.importVastrel) summary = VastrelImportSummary::decode(services_.core.importVastrel(true));
  if (!summary) return u"Vastrel から引き継げませんでした。";
  // The core has changed the data behind the model's back, so the model loads it again before the
  // user sees the result.
  services_.model->load();
  std::u16string message = number(summary->userWords) + u" 件を追加しました (重複 " +
                           number(summary->userWordsDuplicate) + u" 件はスキップ)。";
  std::vector<std::u16string> others;
  for (auto& line : summary->lines()) {
    // User words already have their own sentence with the duplicates, so their line is dropped and
    // only the remaining kinds are listed.
    if (!line.starts_with(u"ユーザー辞書")) others.push_back(std::move(line));
  }
  if (!others.empty()) message += u"\nほかに引き継いだもの: " + joined(others, u"、");
  message += u"\n" + std::u16string(kEffectiveNext);
  return message;
}

// Collects one summary line for each source with something to tell. The Vastrel step asks the core
// on each run, while the other input methods are guarded by a key in the defaults and tried once.
void ImportCoordinator::runAutomaticImport() {
  std::vector<std::u16string> lines;
  if (services_.core.importVastrelOnce) {
    const auto summary = VastrelImportSummary::decode(services_.core.importVastrelOnce());
    if (summary && summary->found) {
      if (summary->total() < 1) {
        lines.push_back(u"Vastrel: 引き継ぐものはありませんでした");
      } else {
        lines.push_back(u"Vastrel: " + joined(summary->lines(), u"、"));
        automaticImportAddedSomething_ = true;
      }
    }
  }
  platform::UserDefaults& defaults = *services_.defaults;
  if (!defaults.boolValue(kAutoImportedOtherIMEsKey)) {
    // Marked first: a start that crashes while reading another input method's file does not read it again.
    defaults.setValue(kAutoImportedOtherIMEsKey, true);
    // Rebuilds the text readWords throws for a denied macOS file. That failure alone gets a
    // summary line; others, such as a dictionary that is not there, are passed over in silence.
    const std::u16string protectedFailure = std::u16string(kMacPermission) + u"\n" + std::u16string(kMacHint);
    for (ImportSource source : {ImportSource::macOS, ImportSource::google}) {
      const std::u16string name(displayName(source));
      ImportPreviewResult result = preview(source);
      if (const auto* failed = std::get_if<ImportFailure>(&result)) {
        if (source == ImportSource::macOS && failed->offerFile && failed->message == protectedFailure) {
          lines.push_back(name + std::u16string(kMacProtectedLine));
        }
        continue;
      }
      const auto& found = std::get<ImportPreview>(result);
      if (found.newCount > 0) {
        const auto [added, duplicates] = addWords(found.words);
        (void)duplicates;
        lines.push_back(name + u": ユーザー辞書に " + number(added) + u" 語");
        // The flag follows the count really added, not the previewed one, so a failed save does
        // not by itself bring up the notice.
        if (added >= 1) automaticImportAddedSomething_ = true;
      } else if (found.duplicates > 0) {
        lines.push_back(name + u": すべて登録済みでした");
      }
    }
  }
  automaticSummary_ = std::move(lines);
}

void ImportCoordinator::showAutomaticImportNoticeIfNeeded() {
  if (!automaticImportAddedSomething_ || services_.defaults->boolValue(kAutoImportNoticeShownKey)) return;
  // Set before the notice is queued, so a second call during the two-second wait queues no second
  // one.
  services_.defaults->setValue(kAutoImportNoticeShownKey, true);
  // The callback keeps this and reads the summary when it fires, so the coordinator must still
  // exist then.
  services_.mainQueue->postAfter(std::chrono::milliseconds(2000), [this] { showImportNotice(automaticSummary_); });
}

std::u16string importNoticeText(const std::vector<std::u16string>& lines) {
  return joined(lines, u"\n", u"・") + u"\n\n" + std::u16string(kNoticeNote);
}

void ImportCoordinator::showImportNotice(const std::vector<std::u16string>& lines) {
  const std::u16string text = importNoticeText(lines);
  ImportNoticePresenter* presenter = services_.notice;
  // Without a configured action the presenter gets an empty function, so it can call what it
  // receives without a check.
  const std::function<void()> open = services_.openUserDictionary ? services_.openUserDictionary : [] {};
  // A presenter that returns false has shown nothing, so the same lines then go to the log, on one
  // line and without the explanatory note.
  if (presenter != nullptr && presenter->present(kImportNoticeTitle, text, open)) return;
  if (services_.log != nullptr) {
    services_.log->write(platform::utf16ToUtf8(std::u16string(kImportNoticeTitle) + u": " + joined(lines, u"、")));
  }
}

}  // namespace norvanta
