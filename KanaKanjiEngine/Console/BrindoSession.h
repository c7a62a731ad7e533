// A console session over the kana-kanji converter: the composing text with the committed text to
// its left and the text to its right, the candidates of the last conversion with a paged window,
// its own settings and the history of its requests. One request at a time goes through execute();
// everything runs on the caller's thread. Copying a session copies its state and shares its converter.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "KanaKanjiEngine/Composition/ComposingText.h"
#include "KanaKanjiEngine/Console/BrindoSessionRequest.h"
#include "KanaKanjiEngine/Console/BrindoSessionSettings.h"
#include "KanaKanjiEngine/Console/BrindoUserDictionaryFile.h"
#include "KanaKanjiEngine/Converter/Candidate.h"
#include "KanaKanjiEngine/Converter/KanaKanjiConverter.h"
#include "KanaKanjiEngine/Neural/TypoCorrection.h"

namespace kanakanji {

class BrindoSession {
 public:
  enum class Action : uint8_t {
    candidatesUpdated,
    pageUpdated,
    stateCleared,
    saved,
    helpRequested,
    configUpdated,
    quit,
    noAction,
  };

  struct ExecutionResult {
    Action action = Action::noAction;
    BrindoSessionRequest submittedCommand;
    BrindoSessionRequest executedCommand;
    ComposingText composingText;
    std::u16string leftSideContext;
    std::u16string rightSideContext;
    std::vector<Candidate> candidates;
    std::vector<Candidate> displayedCandidates;
    int64_t displayedCandidateStartIndex = 0;
    int64_t page = 0;
    std::vector<BrindoSessionRequest> histories;
    std::optional<std::string> message;
    std::optional<double> elapsedTime;
    std::optional<double> predictiveInputTime;
    std::optional<double> entropy;
  };

  struct TypoCorrectionResult {
    std::vector<TulmaiTypoCandidate> candidates;
    double elapsedTime = 0;
  };

  using InputUserDictionaryItem = BrindoUserDictionaryItem;
  using SessionError = BrindoSessionFailure;

  // Where ":dump" may write. By default a dump replaces only a missing or empty file or an earlier
  // dump, so a mistyped name cannot destroy another file; `replaceAnyFile` lifts that. With a
  // folder, every name is taken inside it, and a name that leads out of it is refused.
  struct DumpPolicy {
    bool replaceAnyFile = false;
    std::optional<std::filesystem::path> folder;
  };

  BrindoSession(std::shared_ptr<KanaKanjiConverter> converter, ConvertRequestOptions requestOptions,
                InputStyle inputStyle = InputStyle::direct(), int64_t displayTopN = 1, std::string_view view = "main",
                bool debugPossibleNexts = false, const std::vector<InputUserDictionaryItem>& userDictionaryItems = {});

  // A session over a converter and dictionary store of its own, built over the dictionary packaged
  // with the engine, with the main view (the default-dictionary module defines it). Throws
  // ResourceBundleError when that dictionary is not installed.
  static BrindoSession withDefaultDictionary(ConvertRequestOptions requestOptions, bool preloadDictionary = false,
                                             InputStyle inputStyle = InputStyle::direct(), int64_t displayTopN = 1,
                                             bool debugPossibleNexts = false,
                                             const std::vector<InputUserDictionaryItem>& userDictionaryItems = {});

  // Throws SessionError (invalid candidate index, config key or value, failed dump or save); the
  // request is in the history either way, and a failed request changes nothing else.
  ExecutionResult execute(const BrindoSessionRequest& request);
  // The language-model typo correction of the whole composing text; changes nothing.
  TypoCorrectionResult experimentalRequestTypoCorrection(const ExperimentalTypoCorrectionConfig& config) const;
  static ExperimentalTypoCorrectionConfig defaultTypoCorrectionConfig();

  void reset();
  void recordHistory(const BrindoSessionRequest& request) { histories_.push_back(request); }
  static std::vector<InputUserDictionaryItem> parseUserDictionaryItems(const std::optional<std::filesystem::path>& file) {
    return BrindoUserDictionaryFile::read(file);
  }

  void setDumpPolicy(DumpPolicy policy) { dumpPolicy_ = std::move(policy); }
  // The lines a dump writes: the creation settings, then every request but the dumps.
  std::string historyDumpText() const;

  const std::filesystem::path& memoryDirectoryURL() const { return settings_.requestOptions.memoryDirectoryURL; }
  const ComposingText& composingText() const { return composingText_; }
  const std::vector<Candidate>& lastCandidates() const { return lastCandidates_; }
  const std::vector<Candidate>& lastMainCandidates() const { return lastMainCandidates_; }
  const std::vector<Candidate>& lastPredictionCandidates() const { return lastPredictionCandidates_; }
  const std::u16string& leftSideContext() const { return leftSideContext_; }
  const std::u16string& rightSideContext() const { return settings_.rightSideContext; }
  int64_t page() const { return page_; }
  const std::vector<BrindoSessionRequest>& histories() const { return histories_; }
  const BrindoSessionSettings& settings() const { return settings_; }
  KanaKanjiConverter& converter() const { return *converter_; }

  // The options of one engine call: the session's options carrying its contexts.
  ConvertRequestOptions makeRequestOptions() const;

 private:
  ExecutionResult refreshCandidates(const BrindoSessionRequest& submitted, const BrindoSessionRequest& executed,
                                    std::optional<std::string> message, std::optional<double> predictiveInputTime);
  ExecutionResult pageResult(const BrindoSessionRequest& request, Action action) const;
  ExecutionResult deleteBackward(const BrindoSessionRequest& request);
  ExecutionResult moveCursor(const BrindoSessionRequest& request, int64_t offset);
  ExecutionResult editSegment(const BrindoSessionRequest& request, int64_t offset);
  ExecutionResult selectCandidate(const BrindoSessionRequest& request, int64_t index);
  ExecutionResult save(const BrindoSessionRequest& request);
  ExecutionResult setConfig(const BrindoSessionRequest& request, const BrindoSessionRequest::SetConfig& config);
  ExecutionResult dumpHistory(const BrindoSessionRequest& request, const std::optional<std::string>& name);
  ExecutionResult predictInput(const BrindoSessionRequest& request, int64_t count);
  void insertLeftContextIntoComposition(size_t count);

  std::shared_ptr<KanaKanjiConverter> converter_;
  BrindoSessionSettings settings_;
  bool debugPossibleNexts_;
  bool didExperienceSegmentEdition_ = false;
  ComposingText composingText_;
  std::vector<Candidate> lastCandidates_;
  std::vector<Candidate> lastMainCandidates_;
  std::vector<Candidate> lastPredictionCandidates_;
  std::u16string leftSideContext_;
  int64_t page_ = 0;
  std::vector<BrindoSessionRequest> histories_;
  DumpPolicy dumpPolicy_;
};

}  // namespace kanakanji
