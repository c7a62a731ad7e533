// The application's adapter over the kana-kanji engine: whole-reading candidates with a small
// cache, the clause split of the best one, candidate texts, learning of confirmed conversions
// with a deferred save, and the reset of all conversion learning.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "KanaKanjiEngine/Converter/KanaKanjiConverter.h"
#include "NorvantaIME/Runtime/ConversionService.h"
#include "platform/SecureInput.h"
#include "platform/TaskQueue.h"

namespace norvanta {

class NorvantaConverter final : public ConversionService {
 public:
  static constexpr size_t kCacheLimit = 64;
  static constexpr size_t kLongestCachedReading = 256;
  static constexpr size_t kTopCandidateLimit = 30;
  static constexpr std::chrono::seconds kSaveDelay{30};

  struct Setup {
    std::shared_ptr<kanakanji::DicdataStore> dictionary;
    // The core's data folder; learning lives in its "pembrix" folder.
    std::filesystem::path dataDirectory;
    // The bundle's short version, for the request metadata.
    std::optional<std::u16string> version;
    // Where the deferred save runs (the main queue).
    platform::TaskQueue* mainQueue = nullptr;
    const platform::SecureInput* secureInput = nullptr;
    // Makes the core forget its own learnt conversions; may be empty.
    std::function<void()> resetCoreLearning;
  };

  explicit NorvantaConverter(Setup setup);
  NorvantaConverter(const NorvantaConverter&) = delete;
  NorvantaConverter& operator=(const NorvantaConverter&) = delete;

  // The folder `name` of the engine's resources inside the application bundle, found from where
  // the program runs: the engine's resource bundle in the main bundle's resource folder, and in it
  // its own "Resources" folder when it has one, else the bundle folder itself. A program run from a
  // bundle never looks into the build tree, so a copied or installed bundle converts with its own
  // dictionary; only a program outside any bundle (a test) uses the engine's build-tree search.
  static std::filesystem::path resourceURL(std::string_view name);
  // The emoji list in the engine's "EmojiDictionary" resources (the newest set).
  static std::filesystem::path emojiDictionaryURL();

  // The process-wide adapter over the packaged dictionary, made on first use.
  static NorvantaConverter& shared();
  // Whether shared() has been made, so a flush never creates the adapter just to save.
  static bool isCreated();
  // What start-up hands to `queue` (the background queue) so the first keys do not wait for it:
  // the spell checker's dictionary, then the shared adapter, made and warmed up before anyone
  // else can reach it (a conversion asked for meanwhile waits until it is ready). Ready when the
  // warm-up has ended; the program waits for that before it exits, so no static it uses is
  // destroyed under it.
  static std::shared_future<void> prepareShared(platform::TaskQueue& queue);

  // Makes the loads the first conversions would otherwise make while the user types: the
  // learning memory, the tries and connection costs of common readings. Leaves no trace in what
  // the adapter answers: no cached result, no engine session state, no request counted.
  void warmUp();

  // Candidates that cover the whole reading, best first.
  std::vector<kanakanji::Candidate> candidates(std::u16string_view reading);
  // Whether each conversion builds on the lattice of an earlier reading (on by default); off, every
  // reading reaching the engine is converted from scratch (to compare the two).
  void setKeepsLattices(bool keep);

  // ConversionService
  std::vector<ClausePair> segment(std::u16string_view reading) override;
  std::vector<std::u16string> topCandidates(std::u16string_view reading) override;
  void learn(const std::vector<ClausePair>& pairs) override;

  void resetLearning();
  void scheduleLearningSave();
  void saveLearning();
  // What deactivation and termination do: write pending learning now.
  void flushLearning();

  bool learningDirty() const { return learningDirty_; }
  bool saveScheduled() const { return saveScheduled_; }
  const std::filesystem::path& learningFolder() const { return learningFolder_; }
  kanakanji::KanaKanjiConverter& engine() { return *converter_; }
  const kanakanji::ConvertRequestOptions& options() const { return options_; }
  // How many requests reached the engine (for tests of the cache).
  int requestCount() const { return requestCount_; }
  size_t cachedReadings() const { return cacheOrder_.size(); }

 private:
  using CandidateList = std::vector<kanakanji::Candidate>;
  // The cached or newly converted list; shared so a hit copies nothing.
  std::shared_ptr<const CandidateList> lookUp(std::u16string_view reading);

  std::unique_ptr<kanakanji::KanaKanjiConverter> converter_;
  kanakanji::ConvertRequestOptions options_;
  std::unordered_map<std::u16string, std::shared_ptr<const CandidateList>> resultCache_;
  bool keepsLattices_ = true;
  std::deque<std::u16string> cacheOrder_;
  bool configured_ = false;
  bool learningDirty_ = false;
  bool saveScheduled_ = false;
  std::filesystem::path learningFolder_;
  platform::TaskQueue* mainQueue_;
  const platform::SecureInput* secureInput_;
  std::function<void()> resetCoreLearning_;
  int requestCount_ = 0;
  // Outlives a queued save that finds the adapter gone (tests make and drop adapters).
  std::shared_ptr<NorvantaConverter*> self_;
};

// Clauses of the best candidate: each dictionary element is a clause, a short all-hiragana word
// joins the clause before it; when the readings do not add up to `reading`, one whole clause.
std::vector<ClausePair> clausesOfCandidate(const kanakanji::Candidate& best, std::u16string_view reading);

}  // namespace norvanta

namespace norvanta {

// Answers for the shared adapter, which it makes only when the core first asks for something.
class SharedConverterService final : public ConversionService {
 public:
  std::vector<ClausePair> segment(std::u16string_view reading) override {
    return NorvantaConverter::shared().segment(reading);
  }
  std::vector<std::u16string> topCandidates(std::u16string_view reading) override {
    return NorvantaConverter::shared().topCandidates(reading);
  }
  void learn(const std::vector<ClausePair>& pairs) override { NorvantaConverter::shared().learn(pairs); }
};

}  // namespace norvanta
