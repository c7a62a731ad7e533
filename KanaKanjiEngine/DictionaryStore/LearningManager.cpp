#include "KanaKanjiEngine/DictionaryStore/LearningManager.h"

#include <exception>
#include <optional>

#include "KanaKanjiEngine/DictionaryStore/DicdataStore.h"
#include "KanaKanjiEngine/DictionaryStore/DictionaryWarning.h"

namespace kanakanji {

namespace {

// Appends e to the clause c.
void extend(DicdataElement& c, const DicdataElement& e) {
  c.word += e.word;
  c.ruby += e.ruby;
  c.rcid = e.rcid;
  if (DicdataStore::includeMMValueCalculation(e)) c.mid = e.mid;
  c.baseValue += e.baseValue;
}

DicdataElement pairOf(const DicdataElement& x, const DicdataElement& y) {
  return DicdataElement(x.word + y.word, x.ruby + y.ruby, x.lcid, y.rcid, y.mid, x.baseValue + y.baseValue, 0,
                        DicdataElementMetadata::empty);
}

}  // namespace

LearningManager::LearningManager(const std::filesystem::path& dictionaryURL, Clock clock)
    : clock_(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); })) {
  loadCharIDTable(dictionaryURL);
}

void LearningManager::loadCharIDTable(const std::filesystem::path& dictionaryURL) {
  std::string error;
  if (auto map = readCharIDTable(dictionaryURL / "louds" / "charID.chid", &error)) {
    char2UInt8_ = std::move(*map);
  } else {
    dictionaryWarning("learning memory: character table: " + error);
  }
}

void LearningManager::checkPause() {
  std::error_code ec;
  memoryCollapsed_ = config_.memoryURL && std::filesystem::exists(*config_.memoryURL / ".pause", ec);
}

bool LearningManager::runUpdate(const TemporalLearningMemoryTrie& trie, std::span<const DicdataElement> forget) {
  // Once ".pause" is set the new files hold the words and any later update installs them; keeping
  // the words for another merge would count them twice.
  bool newFilesComplete = false;
  const LongTermLearningMemory::FaultHook hook = [&](LongTermLearningMemory::UpdateStep s) {
    if (s == LongTermLearningMemory::UpdateStep::createdPause) newFilesComplete = true;
    if (faultHook_) faultHook_(s);
  };
  try {
    LongTermLearningMemory::updateLongTermMemory(trie, forget, *config_.memoryURL, config_.maxMemoryCount, char2UInt8_,
                                                 today(), hook);
    lastUpdateError_.reset();
    return true;
  } catch (const std::exception& e) {
    // A commit's failure is the caller's to report (it is answered by lastUpdateError); a failure
    // after the new files were complete is answered as success, so it is said here.
    if (newFilesComplete) {
      dictionaryWarning(std::string("learning memory not saved: ") + e.what());
      lastUpdateError_.reset();
    } else {
      lastUpdateError_ = e.what();
    }
    return newFilesComplete;
  }
}

bool LearningManager::applyConfig(const LearningConfig& config) {
  const bool folderChanged = config.memoryURL != config_.memoryURL;
  config_ = config;
  if (config_.learningType == LearningType::nothing || !config_.memoryURL) return folderChanged;
  checkPause();
  if (!memoryCollapsed_) return folderChanged;
  // An update was cut short while the live files were being replaced: finish it and rewrite the
  // memory, which changes the files under any trie the store has loaded.
  if (runUpdate(TemporalLearningMemoryTrie{}, pendingForget_)) {
    pendingForget_.clear();
  } else if (lastUpdateError_) {
    dictionaryWarning("learning memory not saved: " + *lastUpdateError_);
  }
  checkPause();
  return true;
}

void LearningManager::record(const DicdataElement& element) {
  if (const auto chars = charIDs(element.ruby, char2UInt8_)) temporaryMemory_.record(element, *chars, today());
}

void LearningManager::updateMemory(std::span<const DicdataElement> context, std::span<const DicdataElement> elements) {
  if (config_.learningType != LearningType::inputAndOutput) return;
  for (const auto& e : elements) {
    if (DicdataStore::needWValueMemory(e)) record(e);
  }
  const size_t total = context.size() + elements.size();
  if (total <= 1) return;  // a single word is its own clause and whole choice; nothing is learned from none

  auto at = [&](size_t p) -> const DicdataElement& {
    return p < context.size() ? context[p] : elements[p - context.size()];
  };
  std::optional<DicdataElement> x;
  std::optional<DicdataElement> y;
  for (size_t p = 0; p < total; ++p) {
    const DicdataElement& e = at(p);
    if (!x) {
      x = e;
    } else if (!y) {
      if (DicdataStore::isClause(x->rcid, e.lcid)) {
        y = e;
      } else {
        extend(*x, e);
      }
    } else if (DicdataStore::isClause(y->rcid, e.lcid)) {
      if (p >= context.size()) {
        record(pairOf(*x, *y));
        x = std::move(y);
        y = e;
      }
    } else {
      extend(*y, e);
    }
  }
  if (x && y) record(pairOf(*x, *y));

  DicdataElement whole(u"", u"", at(0).lcid, at(total - 1).rcid, at(total - 1).mid, 0, 0,
                       DicdataElementMetadata::empty);
  for (size_t p = 0; p < total; ++p) {
    whole.word += at(p).word;
    whole.ruby += at(p).ruby;
    whole.baseValue += at(p).baseValue;
  }
  record(whole);
}

bool LearningManager::commitToLongTermMemory() {
  if (config_.learningType != LearningType::inputAndOutput || !config_.memoryURL) return false;
  if (temporaryMemory_.dicdata.empty() && pendingForget_.empty() && !memoryCollapsed_) return false;
  if (runUpdate(temporaryMemory_, pendingForget_)) {
    temporaryMemory_ = TemporalLearningMemoryTrie{};
    pendingForget_.clear();
  }
  checkPause();
  return true;
}

void LearningManager::forget(std::span<const DicdataElement> elements) {
  if (config_.learningType != LearningType::inputAndOutput) return;
  for (const auto& e : elements) {
    if (const auto chars = charIDs(e.ruby, char2UInt8_)) temporaryMemory_.remove(e, *chars);
  }
  if (!config_.memoryURL) return;
  std::vector<DicdataElement> words = pendingForget_;
  words.insert(words.end(), elements.begin(), elements.end());
  if (runUpdate(temporaryMemory_, words)) {
    temporaryMemory_ = TemporalLearningMemoryTrie{};
    pendingForget_.clear();
  } else {
    // Kept so the words still leave the files with the next update, instead of coming back.
    pendingForget_ = std::move(words);
  }
  checkPause();
}

void LearningManager::reset() {
  temporaryMemory_ = TemporalLearningMemoryTrie{};
  pendingForget_.clear();
  if (!config_.memoryURL) return;
  try {
    LongTermLearningMemory::deleteMemoryFiles(*config_.memoryURL);
  } catch (const std::exception& e) {
    dictionaryWarning(std::string("learning memory not fully deleted: ") + e.what());
  }
}

}  // namespace kanakanji
