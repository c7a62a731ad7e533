#include "NorvantaIME/Runtime/NativeCore.h"

#include <unicode/uchar.h>

#include <charconv>
#include <cstdlib>

#include "platform/Bundle.h"
#include "platform/DynamicLibrary.h"
#include "platform/Utf.h"

namespace norvanta {
namespace {

template <class F>
void bind(const platform::DynamicLibrary& library, F& slot, const char* name) {
  slot = reinterpret_cast<F>(library.symbol(name));
}

// Reads a whole field as a decimal integer; a leading sign is allowed.
std::optional<long long> parseInteger(std::string_view field) {
  if (!field.empty() && field[0] == '+') {
    field.remove_prefix(1);
    if (!field.empty() && field[0] == '-') return std::nullopt;
  }
  long long value = 0;
  const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (ec != std::errc() || end != field.data() + field.size() || field.empty()) return std::nullopt;
  return value;
}

// Null for none; a copy that lives for the call.
struct CText {
  std::optional<std::string> bytes;
  explicit CText(std::optional<std::u16string_view> text) {
    if (text) bytes = platform::utf16ToUtf8(*text);
  }
  const char* get() const { return bytes ? bytes->c_str() : nullptr; }
};

}  // namespace

NativeCore::NativeCore(const std::string& libraryPath, platform::SystemLog& log) : log_(log) {
  std::string error;
  auto library = platform::DynamicLibrary::open(libraryPath, &error);
  if (!library) {
    if (!error.empty()) log_.write(libraryPath + " を読み込めませんでした: " + error);
    return;
  }
  loaded_ = true;
  auto& f = functions_;
  bind(*library, f.initFunction, "vastrel_init");
  bind(*library, f.initLearningFunction, "vastrel_init_learning");
  bind(*library, f.resetConversionLearningFunction, "vastrel_reset_conversion_learning");
  bind(*library, f.initAutoDictionaryFunction, "vastrel_init_auto_dictionary");
  bind(*library, f.autoDictionaryEntriesFunction, "vastrel_auto_dictionary_entries");
  bind(*library, f.autoDictionaryForgetFunction, "vastrel_auto_dictionary_forget");
  bind(*library, f.createFunction, "vastrel_create");
  bind(*library, f.destroyFunction, "vastrel_destroy");
  bind(*library, f.handleKeyFunction, "vastrel_handle_key");
  bind(*library, f.commitFunction, "vastrel_commit");
  bind(*library, f.selectFunction, "vastrel_select_candidate");
  bind(*library, f.setDirectFunction, "vastrel_set_direct");
  bind(*library, f.setAppKindFunction, "vastrel_set_app_kind");
  bind(*library, f.setCodeJapaneseFunction, "vastrel_set_code_japanese");
  bind(*library, f.flipLanguageFunction, "vastrel_flip_language");
  bind(*library, f.reloadSettingsFunction, "vastrel_reload_settings");
  bind(*library, f.dataDirectoryFunction, "vastrel_data_directory");
  bind(*library, f.builtInPhrasesFunction, "vastrel_builtin_phrases");
  bind(*library, f.reportUrlFunction, "vastrel_report_url");
  bind(*library, f.freeFunction, "vastrel_free");
  bind(*library, f.importVastrelFunction, "vastrel_import_vastrel");
  bind(*library, f.importVastrelOnceFunction, "vastrel_import_vastrel_once");
}

std::string NativeCore::bundledLibraryPath() {
  return platform::mainBundle().privateFrameworksPath() + "/libVastrelNative" + platform::kSharedLibrarySuffix;
}

NativeCore& NativeCore::shared() {
  static NativeCore core(bundledLibraryPath(), platform::systemLog());
  return core;
}

int NativeCore::boundCount() const {
  const auto& f = functions_;
  const void* all[] = {
      reinterpret_cast<const void*>(f.initFunction), reinterpret_cast<const void*>(f.initLearningFunction),
      reinterpret_cast<const void*>(f.resetConversionLearningFunction),
      reinterpret_cast<const void*>(f.initAutoDictionaryFunction),
      reinterpret_cast<const void*>(f.autoDictionaryEntriesFunction),
      reinterpret_cast<const void*>(f.autoDictionaryForgetFunction), reinterpret_cast<const void*>(f.createFunction),
      reinterpret_cast<const void*>(f.destroyFunction), reinterpret_cast<const void*>(f.handleKeyFunction),
      reinterpret_cast<const void*>(f.commitFunction), reinterpret_cast<const void*>(f.selectFunction),
      reinterpret_cast<const void*>(f.setDirectFunction), reinterpret_cast<const void*>(f.setAppKindFunction),
      reinterpret_cast<const void*>(f.setCodeJapaneseFunction), reinterpret_cast<const void*>(f.flipLanguageFunction),
      reinterpret_cast<const void*>(f.reloadSettingsFunction), reinterpret_cast<const void*>(f.dataDirectoryFunction),
      reinterpret_cast<const void*>(f.builtInPhrasesFunction), reinterpret_cast<const void*>(f.reportUrlFunction),
      reinterpret_cast<const void*>(f.freeFunction), reinterpret_cast<const void*>(f.importVastrelFunction),
      reinterpret_cast<const void*>(f.importVastrelOnceFunction)};
  int n = 0;
  for (const void* p : all) n += p != nullptr;
  return n;
}

std::optional<std::string> NativeCore::takeText(char* text) const {
  if (text == nullptr) return std::nullopt;
  std::string copy(text);
  if (functions_.freeFunction != nullptr) functions_.freeFunction(text);
  return copy;
}

std::optional<SessionResult> NativeCore::decodeResult(char* text) const {
  auto json = takeText(text);
  if (!json) return std::nullopt;
  std::string error;
  auto result = decodeSessionResult(*json, &error);
  if (!result) log_.write("結果を読めませんでした: " + error);
  return result;
}

SessionHandle NativeCore::createSession() const {
  return functions_.createFunction != nullptr ? functions_.createFunction() : nullptr;
}

void NativeCore::destroySession(SessionHandle session) const {
  if (functions_.destroyFunction != nullptr) functions_.destroyFunction(session);
}

void NativeCore::setAppKind(SessionHandle session, AppKind kind) const {
  if (functions_.setAppKindFunction != nullptr) functions_.setAppKindFunction(session, appKindNumber(kind));
}

void NativeCore::setDirect(SessionHandle session, bool on) const {
  if (functions_.setDirectFunction != nullptr) functions_.setDirectFunction(session, on ? 1 : 0);
}

void NativeCore::setCodeJapanese(SessionHandle session, bool on) const {
  if (functions_.setCodeJapaneseFunction != nullptr) functions_.setCodeJapaneseFunction(session, on ? 1 : 0);
}

std::optional<SessionResult> NativeCore::handleKey(SessionHandle session, int virtualKey, int scalar, int modifiers,
                                                   std::optional<std::u16string_view> before,
                                                   std::optional<std::u16string_view> after) const {
  if (functions_.handleKeyFunction == nullptr) return std::nullopt;
  const CText b(before), a(after);
  return decodeResult(functions_.handleKeyFunction(session, virtualKey, scalar, modifiers, b.get(), a.get()));
}

std::optional<SessionResult> NativeCore::commit(SessionHandle session) const {
  if (functions_.commitFunction == nullptr) return std::nullopt;
  return decodeResult(functions_.commitFunction(session));
}

std::optional<SessionResult> NativeCore::selectCandidate(SessionHandle session, int index) const {
  if (functions_.selectFunction == nullptr) return std::nullopt;
  return decodeResult(functions_.selectFunction(session, index));
}

std::optional<SessionResult> NativeCore::flipLanguage(SessionHandle session,
                                                      std::optional<std::u16string_view> before) const {
  if (functions_.flipLanguageFunction == nullptr) return std::nullopt;
  const CText b(before);
  return decodeResult(functions_.flipLanguageFunction(session, b.get()));
}

std::optional<SessionResult> NativeCore::handleMultiScalar(SessionHandle session,
                                                           std::u16string_view characters) const {
  if (!characters.empty()) {
    UChar32 first = characters[0];
    if (U16_IS_LEAD(characters[0]) && characters.size() > 1 && U16_IS_TRAIL(characters[1])) {
      first = U16_GET_SUPPLEMENTARY(characters[0], characters[1]);
    }
    const int8_t category = u_charType(first);
    if (category == U_NON_SPACING_MARK || category == U_COMBINING_SPACING_MARK || category == U_ENCLOSING_MARK) {
      return handleKey(session, 7, static_cast<int>(first), 0, std::nullopt, std::nullopt);
    }
  }
  return commit(session);
}

std::optional<std::string> NativeCore::dataDirectory() const {
  if (functions_.dataDirectoryFunction == nullptr) return std::nullopt;
  return takeText(functions_.dataDirectoryFunction());
}

std::vector<AutoWord> NativeCore::autoDictionaryEntries() const {
  if (functions_.autoDictionaryEntriesFunction == nullptr) return {};
  auto text = takeText(functions_.autoDictionaryEntriesFunction());
  return text ? parseAutoWordLines(*text) : std::vector<AutoWord>{};
}

bool NativeCore::autoDictionaryForget(const AutoWord& word) const {
  if (functions_.autoDictionaryForgetFunction == nullptr) return false;
  const std::string reading = platform::utf16ToUtf8(word.reading);
  const std::string text = platform::utf16ToUtf8(word.word);
  return functions_.autoDictionaryForgetFunction(static_cast<int>(word.kind), reading.c_str(), text.c_str()) != 0;
}

std::vector<std::pair<std::u16string, std::u16string>> NativeCore::builtInPhrases() const {
  if (functions_.builtInPhrasesFunction == nullptr) return {};
  auto text = takeText(functions_.builtInPhrasesFunction());
  return text ? parseBuiltInPhraseLines(*text) : std::vector<std::pair<std::u16string, std::u16string>>{};
}

void NativeCore::reloadSettings() const {
  if (functions_.reloadSettingsFunction != nullptr) functions_.reloadSettingsFunction();
}

void NativeCore::resetConversionLearning() const {
  if (functions_.resetConversionLearningFunction != nullptr) functions_.resetConversionLearningFunction();
}

std::optional<std::string> NativeCore::importVastrel(bool apply) const {
  if (functions_.importVastrelFunction == nullptr) return std::nullopt;
  return takeText(functions_.importVastrelFunction(apply ? 1 : 0));
}

std::vector<AutoWord> parseAutoWordLines(std::string_view text) {
  std::vector<AutoWord> words;
  for (std::string_view line : platform::nonEmptyLines(text)) {
    const size_t tab1 = line.find('\t');
    if (tab1 == std::string_view::npos) continue;
    const size_t tab2 = line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos) continue;
    const auto kind = parseInteger(line.substr(0, tab1));
    if (!kind || *kind < 0 || *kind > 2) continue;
    const std::string_view word = line.substr(tab2 + 1);
    if (word.empty()) continue;
    words.push_back(AutoWord{static_cast<AutoWordKind>(*kind),
                             platform::utf8ToUtf16(line.substr(tab1 + 1, tab2 - tab1 - 1)),
                             platform::utf8ToUtf16(word)});
  }
  return words;
}

std::vector<std::pair<std::u16string, std::u16string>> parseBuiltInPhraseLines(std::string_view text) {
  std::vector<std::pair<std::u16string, std::u16string>> phrases;
  for (std::string_view line : platform::nonEmptyLines(text)) {
    const size_t start = line.find_first_not_of('\t');
    if (start == std::string_view::npos) continue;
    line.remove_prefix(start);
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos || tab + 1 >= line.size()) continue;
    phrases.emplace_back(platform::utf8ToUtf16(line.substr(0, tab)), platform::utf8ToUtf16(line.substr(tab + 1)));
  }
  return phrases;
}

std::filesystem::path userDataFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
    return std::filesystem::path(xdg) / "Norvanta";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::filesystem::path(home) / ".local" / "share" / "Norvanta";
  }
  return std::filesystem::temp_directory_path() / "Norvanta";
}

std::filesystem::path coreDataDirectory(const std::optional<std::string>& fromCore) {
  if (fromCore && !fromCore->empty()) return std::filesystem::path(*fromCore);
  // The core's own rule for its folder.
  const char* chosen = std::getenv("VASTREL_DATA_DIR");
  if (chosen != nullptr && *chosen != '\0') return std::filesystem::path(chosen);
  return userDataFolder();
}

std::filesystem::path coreDataDirectory(const NativeCore* core) {
  return coreDataDirectory(core ? core->dataDirectory() : std::nullopt);
}

}  // namespace norvanta
