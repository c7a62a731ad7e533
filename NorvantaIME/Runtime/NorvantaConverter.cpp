#include "NorvantaIME/Runtime/NorvantaConverter.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <unordered_set>

#include "ConverterUtils/Character.h"
#include "ConverterUtils/CharacterUtils.h"
#include "KanaKanjiDefaultDictionary/DefaultDictionary.h"
#include "KanaKanjiEngine/DictionaryStore/DictionaryWarning.h"
#include "NorvantaIME/Runtime/NativeCore.h"
#include "platform/Bundle.h"
#include "platform/MainQueue.h"
#include "platform/SpellChecker.h"
#include "platform/SystemLog.h"
#include "platform/Utf.h"

namespace norvanta {
namespace {

namespace fs = std::filesystem;
using kanakanji::Candidate;

std::atomic<bool> created{false};

// Readings whose conversion loads what everyday typing needs first: every kana's trie and the
// connection costs of the common particles, endings and words.
constexpr std::u16string_view kWarmUpReadings[] = {
    u"きょうはいいてんきですね",
    u"わたしのなまえをおしえてください",
    u"あしたかいぎにさんかします",
    u"あいうえおかきくけこがぎぐげごさしすせそざじずぜぞたちつてとだぢづでどなにぬねの",
    u"はひふへほばびぶべぼぱぴぷぺぽまみむめもやゆよらりるれろわをんぁぃぅぇぉゃゅょっゔー",
};

// The engine's English completions come from the platform's spell checker, asked at each call so
// that the shared checker in force then answers.
class PlatformCompletions final : public kanakanji::SystemSpellChecker {
 public:
  std::vector<std::u16string> completions(std::u16string_view text, std::u16string_view language) override {
    std::vector<std::u16string> out;
    for (const auto& word :
         platform::sharedSpellChecker().completions(platform::utf16ToUtf8(text), platform::utf16ToUtf8(language))) {
      out.push_back(platform::utf8ToUtf16(word));
    }
    return out;
  }
};

void writeEngineWarning(std::string_view line) { platform::systemLog().write(line); }

// The engine's warnings (damaged dictionary or learning files, deprecated options) reach the
// system log, where a user or a bug report finds them; the engine alone writes them to standard
// output, which nobody reads in an input-method server.
void routeEngineWarningsToSystemLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    kanakanji::setDictionaryWarningSink(writeEngineWarning);
    kanakanji::ConvertRequestOptions::warningSink = writeEngineWarning;
  });
}

}  // namespace

std::vector<ClausePair> clausesOfCandidate(const Candidate& best, std::u16string_view reading) {
  std::vector<ClausePair> clauses;
  for (const auto& element : best.data) {
    std::u16string clauseReading = kanakanji::toHiragana(element.ruby);
    // A short word written in its own hiragana reading (a particle, an ending) belongs to the
    // clause before it; katakana never merges, its hiragana reading differs from it.
    const bool joins = !clauses.empty() && element.word == clauseReading && kanakanji::characterCount(element.word) <= 3;
    if (joins) {
      clauses.back().first += clauseReading;
      clauses.back().second += element.word;
    } else {
      clauses.emplace_back(std::move(clauseReading), element.word);
    }
  }
  std::u16string joined;
  for (const auto& clause : clauses) joined += clause.first;
  if (clauses.empty() || joined != reading) return {ClausePair(std::u16string(reading), best.text)};
  return clauses;
}

NorvantaConverter::NorvantaConverter(Setup setup)
    : converter_(std::make_unique<kanakanji::KanaKanjiConverter>(std::move(setup.dictionary))),
      options_(kanakanji::ConvertRequestOptions::application(setup.dataDirectory / "pembrix", setup.version)),
      learningFolder_(setup.dataDirectory / "pembrix"),
      mainQueue_(setup.mainQueue != nullptr ? setup.mainQueue : &platform::mainQueue()),
      secureInput_(setup.secureInput != nullptr ? setup.secureInput : &platform::secureInput()),
      resetCoreLearning_(std::move(setup.resetCoreLearning)),
      self_(std::make_shared<NorvantaConverter*>(this)) {
  routeEngineWarningsToSystemLog();
  std::error_code ec;
  fs::create_directories(learningFolder_, ec);  // the engine reports what it cannot write
  converter_->setSpellChecker(std::make_shared<PlatformCompletions>());
  options_.specialCandidateProviders = kanakanji::defaultSpecialCandidateProviders();
  // Parsed once for the process: a fresh adapter (one per session's engine) shares it.
  options_.textReplacer = kanakanji::TextReplacer::sharedFromFile(emojiDictionaryURL());
}

fs::path NorvantaConverter::resourceURL(std::string_view name) {
  const platform::Bundle& bundle = platform::mainBundle();
  std::error_code ec;
  if (!fs::exists(fs::path(bundle.bundlePath()) / "Contents" / "Info.plist", ec)) {
    // Not run from an application bundle (a test or tool of the build tree): the engine's own
    // search, which knows the build tree's bundle.
    try {
      return kanakanji::defaultResourceFolder() / name;
    } catch (const kanakanji::ResourceBundleError&) {
    }
  }
  const fs::path engineBundle = fs::path(bundle.resourcesPath()) / kanakanji::resourceBundleName;
  const fs::path own = engineBundle / "Resources";
  return (fs::is_directory(own, ec) ? own : engineBundle) / name;
}

fs::path NorvantaConverter::emojiDictionaryURL() {
  // No platform version to follow here: the newest emoji set.
  return resourceURL("EmojiDictionary") / kanakanji::DefaultDictionary::emojiFileName(99, 0);
}

namespace {

// The one shared adapter; the first caller decides whether it is warmed up before it is handed out.
NorvantaConverter& sharedAdapter(bool warm) {
  static NorvantaConverter* instance = [warm] {
    NorvantaConverter::Setup setup;
    const fs::path dictionary = NorvantaConverter::resourceURL("Dictionary");
    std::error_code ec;
    // Without the packaged dictionary the adapter still answers, with nothing found.
    if (!fs::is_directory(dictionary, ec)) platform::systemLog().write("辞書を開けませんでした: " + dictionary.string());
    setup.dictionary = std::make_shared<kanakanji::DicdataStore>(dictionary, false);
    const NativeCore& core = NativeCore::shared();
    setup.dataDirectory = coreDataDirectory(core.dataDirectory());
    if (const auto version = platform::mainBundle().stringValue("CFBundleShortVersionString")) {
      setup.version = platform::utf8ToUtf16(*version);
    }
    setup.resetCoreLearning = [&core] { core.resetConversionLearning(); };
    // Lives for the process; the learning it holds is flushed at termination by its owner.
    auto* converter = new NorvantaConverter(std::move(setup));
    if (warm) converter->warmUp();
    created.store(true);
    // What the application's termination does: learning not yet saved is written now.
    std::atexit([] {
      if (NorvantaConverter::isCreated()) NorvantaConverter::shared().flushLearning();
    });
    return converter;
  }();
  return *instance;
}

}  // namespace

NorvantaConverter& NorvantaConverter::shared() { return sharedAdapter(false); }

bool NorvantaConverter::isCreated() { return created.load(); }

std::shared_future<void> NorvantaConverter::prepareShared(platform::TaskQueue& queue) {
  auto done = std::make_shared<std::promise<void>>();
  std::shared_future<void> ready = done->get_future().share();
  queue.post([done] {
    // Both are made once under the language's guard for statics, so a key that needs either
    // meanwhile waits for it instead of racing it.
    try {
      (void)platform::sharedSpellChecker();
      (void)sharedAdapter(true);
    } catch (const std::exception& error) {
      // The first conversion tries again and meets the same failure where it is reported.
      platform::systemLog().write(std::string("変換の準備に失敗しました: ") + error.what());
    }
    done->set_value();
  });
  return ready;
}

void NorvantaConverter::warmUp() {
  for (const std::u16string_view reading : kWarmUpReadings) {
    kanakanji::ComposingText text;
    text.insertAtCursorPosition(reading, kanakanji::InputStyle::direct());
    (void)converter_->requestCandidates(text, options_);
    // The next request must not build on this one.
    converter_->stopComposition();
  }
  configured_ = true;
}

std::vector<Candidate> NorvantaConverter::candidates(std::u16string_view reading) {
  return *lookUp(reading);
}

void NorvantaConverter::setKeepsLattices(bool keep) {
  keepsLattices_ = keep;
  converter_->stopComposition();
}

std::shared_ptr<const NorvantaConverter::CandidateList> NorvantaConverter::lookUp(std::u16string_view reading) {
  std::u16string key(reading);
  if (const auto it = resultCache_.find(key); it != resultCache_.end()) return it->second;

  kanakanji::ComposingText text;
  text.insertAtCursorPosition(reading, kanakanji::InputStyle::direct());
  // Else the engine builds on the lattice of the reading it converted last.
  if (!keepsLattices_) converter_->stopComposition();
  auto result = converter_->requestCandidates(text, options_);
  configured_ = true;
  ++requestCount_;

  const int n = static_cast<int>(text.input().size());
  const auto wholeInput = kanakanji::ComposingCount::inputCount(n);
  const auto wholeSurface = kanakanji::ComposingCount::surfaceCount(n);
  auto kept = std::make_shared<CandidateList>();
  for (auto& candidate : result.mainResults) {
    if (candidate.composingCount == wholeInput || candidate.composingCount == wholeSurface) {
      kept->push_back(std::move(candidate));
    }
  }
  if (static_cast<size_t>(n) <= kLongestCachedReading) {
    if (cacheOrder_.size() >= kCacheLimit) {
      resultCache_.erase(cacheOrder_.front());
      cacheOrder_.pop_front();
    }
    resultCache_[key] = kept;
    cacheOrder_.push_back(std::move(key));
  }
  return kept;
}

std::vector<std::u16string> NorvantaConverter::topCandidates(std::u16string_view reading) {
  std::vector<std::u16string> texts;
  std::unordered_set<std::u16string> seen;
  const auto list = lookUp(reading);
  for (const auto& candidate : *list) {
    if (!seen.insert(candidate.text).second) continue;
    texts.push_back(candidate.text);
    if (texts.size() == kTopCandidateLimit) break;
  }
  return texts;
}

std::vector<ClausePair> NorvantaConverter::segment(std::u16string_view reading) {
  const auto list = lookUp(reading);
  if (list->empty()) return {};
  return clausesOfCandidate(list->front(), reading);
}

void NorvantaConverter::learn(const std::vector<ClausePair>& pairs) {
  // Nothing typed into a password field is ever learnt.
  if (pairs.empty() || secureInput_->isEnabled()) return;
  converter_->stopComposition();
  int counted = 0;
  for (const auto& [reading, word] : pairs) {
    const auto list = lookUp(reading);
    for (const auto& candidate : *list) {
      if (candidate.text != word) continue;
      converter_->updateLearningData(candidate);
      ++counted;
      break;
    }
  }
  if (counted == 0) return;
  converter_->stopComposition();
  resultCache_.clear();
  cacheOrder_.clear();
  learningDirty_ = true;
  scheduleLearningSave();
}

void NorvantaConverter::scheduleLearningSave() {
  if (saveScheduled_) return;
  saveScheduled_ = true;
  std::weak_ptr<NorvantaConverter*> weak = self_;
  mainQueue_->postAfter(std::chrono::duration_cast<std::chrono::milliseconds>(kSaveDelay), [weak] {
    if (const auto self = weak.lock()) (*self)->saveLearning();
  });
}

void NorvantaConverter::saveLearning() {
  saveScheduled_ = false;
  flushLearning();
}

void NorvantaConverter::flushLearning() {
  if (!learningDirty_) return;
  learningDirty_ = false;
  if (const auto error = converter_->commitUpdateLearningData()) {
    // The engine keeps the words it could not write; the next flush (at the latest the one at
    // termination) tries again instead of dropping them.
    learningDirty_ = true;
    platform::systemLog().write("学習データを保存できませんでした: " + *error);
  }
}

void NorvantaConverter::resetLearning() {
  // The engine takes its learning folder from its first request; only then can it remove the files.
  if (!configured_) (void)candidates(u"あ");
  learningDirty_ = false;
  converter_->resetMemory();
  converter_->stopComposition();
  resultCache_.clear();
  cacheOrder_.clear();
  if (resetCoreLearning_) resetCoreLearning_();
}

}  // namespace norvanta
