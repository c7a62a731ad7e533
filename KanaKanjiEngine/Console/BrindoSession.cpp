/*
 * Carries out console requests on a composing text, its left and right context and a shared
 * converter. execute() records the request and passes it to one branch. Typing, cursor moves,
 * segment edits, selection and prediction go on to refreshCandidates() when they change something;
 * it converts again and stores new candidate lists. The other requests answer through pageResult()
 * from the lists already stored. Branches depend on one another through page_, the lists and
 * didExperienceSegmentEdition_, so a change to the text has to keep these in step.
 */
#include "KanaKanjiEngine/Console/BrindoSession.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <system_error>

#include "ConverterUtils/Character.h"
#include "ConverterUtils/CharacterUtils.h"
#include "ConverterUtils/TextEncoding.h"
#include "KanaKanjiEngine/Console/BrindoCandidateWindow.h"
#include "KanaKanjiEngine/Neural/NextInputPrediction.h"
#include "platform/AtomicFile.h"

namespace kanakanji {
namespace {

using SessionClock = std::chrono::steady_clock;
using VersionKind = ConvertRequestOptions::TulmaiVersionDependentMode::Kind;

// Measured on the steady clock, so setting the system time during a conversion does not distort
// the result.
double secondsSince(SessionClock::time_point start) {
  return std::chrono::duration<double>(SessionClock::now() - start).count();
}

// |n| without overflow, also for INT64_MIN.
uint64_t magnitude(int64_t n) {
  // Negating INT64_MIN directly would overflow. Adding 1 first gives -9223372036854775807, whose
  // negation fits, and the missing 1 is added back in unsigned arithmetic.
  return n < 0 ? static_cast<uint64_t>(-(n + 1)) + 1 : static_cast<uint64_t>(n);
}

// c + n limited to [low, high], for a position c within [low, high] and any offset n.
int64_t clampedMove(int64_t c, int64_t n, int64_t low, int64_t high) {
  int64_t sum = 0;
  // An overflowing sum is pinned to the end it was heading for, and the clamp then brings it into
  // range: c = 3 with n = INT64_MAX in [0, 5] gives 5.
  if (__builtin_add_overflow(c, n, &sum)) sum = n < 0 ? INT64_MIN : INT64_MAX;
  return std::clamp(sum, low, high);
}

// Replaces three ASCII marks by their Japanese forms, so "ka-" becomes "kaー". Going byte by byte
// works on UTF-8 because the bytes of a multibyte character are never ASCII values.
std::string mapConsolePunctuation(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '-') {
      out += "ー";
    } else if (c == '.') {
      out += "。";
    } else if (c == ',') {
      out += "、";
    } else {
      out += c;
    }
  }
  return out;
}

// Builds dictionary elements from the user's items. The word keeps its script, while the reading
// is converted to katakana; both are normalized to NFC first, so composed and decomposed kana give
// the same entry.
std::vector<DicdataElement> userDictionaryEntries(const std::vector<BrindoUserDictionaryItem>& items) {
  // Proper nouns (固有名詞) of the general meaning class, a little below the dictionary's own words.
  constexpr int properNounID = 1288;
  constexpr int generalMeaningID = 501;
  std::vector<DicdataElement> entries;
  entries.reserve(items.size());
  for (const auto& item : items) {
    entries.emplace_back(nfc(toUtf16(item.word)), toKatakana(nfc(toUtf16(item.reading))), properNounID, properNounID,
                         generalMeaningID, -10.0F, 0, DicdataElementMetadata::empty);
  }
  return entries;
}

// An earlier dump begins with the window size, the first line every dump writes.
bool looksLikeHistoryDump(const std::string& bytes) { return bytes.rfind(":cfg displayTopN=", 0) == 0; }

}  // namespace

BrindoSession::BrindoSession(std::shared_ptr<KanaKanjiConverter> converter, ConvertRequestOptions requestOptions,
                             InputStyle inputStyle, int64_t displayTopN, std::string_view view,
                             bool debugPossibleNexts, const std::vector<InputUserDictionaryItem>& userDictionaryItems)
    : converter_(std::move(converter)),
      settings_(std::move(requestOptions), std::move(inputStyle), displayTopN, view),
      debugPossibleNexts_(debugPossibleNexts) {
  // With an empty list no import is made, so the converter's current user dictionary is left
  // alone. This matters when several sessions share one converter.
  if (!userDictionaryItems.empty()) converter_->importDynamicUserDictionary(userDictionaryEntries(userDictionaryItems), {});
}

ExperimentalTypoCorrectionConfig BrindoSession::defaultTypoCorrectionConfig() {
  return ExperimentalTypoCorrectionConfig(ExperimentalTypoCorrectionConfig::TulmLanguageModel{}, 32, 64, 5,
                                          std::nullopt, 2.0F, 3.0F, 2.0F);
}

// Writes the contexts into a copy, so settings_ keeps its own options unchanged. The v3 form
// receives both contexts; any other kind receives the left one through the v2 fields.
ConvertRequestOptions BrindoSession::makeRequestOptions() const {
  ConvertRequestOptions options = settings_.requestOptions;
  auto& form = options.tulmaiMode.versionDependentMode;
  if (form.kind == VersionKind::v3) {
    form.v3.leftSideContext = leftSideContext_;
    form.v3.rightSideContext = settings_.rightSideContext;
  } else {
    form.v2.leftSideContext = leftSideContext_;
  }
  return options;
}

// Ends the composition and forgets candidates and both contexts. The history, the dump policy and
// the other settings survive; the right context has to be cleared by name because it lives inside
// settings_.
void BrindoSession::reset() {
  composingText_ = ComposingText();
  converter_->stopComposition();
  lastCandidates_.clear();
  lastMainCandidates_.clear();
  lastPredictionCandidates_.clear();
  leftSideContext_.clear();
  settings_.rightSideContext.clear();
  page_ = 0;
  didExperienceSegmentEdition_ = false;
}

// Converts the text up to the cursor and stores the outcome as the session's current candidates.
// `submitted` is what the user sent and `executed` what was carried out; they differ for mapped
// punctuation and for predictions, and the exact-match filter looks at `executed`.
BrindoSession::ExecutionResult BrindoSession::refreshCandidates(const BrindoSessionRequest& submitted,
                                                                const BrindoSessionRequest& executed,
                                                                std::optional<std::string> message,
                                                                std::optional<double> predictiveInputTime) {
  const auto start = SessionClock::now();
  ConversionResult result = converter_->requestCandidates(composingText_.prefixToCursorPosition(), makeRequestOptions());
  const bool exactMatch = settings_.requestOptions.requestQuery == ConvertRequestOptions::RequestQuery::exactMatch;
  std::vector<Candidate> main;
  if (!exactMatch) {
    main = std::move(result.mainResults);
  } else if (const auto* input = executed.as<BrindoSessionRequest::Input>()) {
    // Only a request that typed the whole reading can be compared with the candidates' readings.
    const std::u16string typed = toKatakana(nfc(toUtf16(input->text)));
    // For the input "かな" the key is "カナ": a candidate whose joined readings are "カナ" stays and one
    // reading "カナダ" is dropped. Under exactMatch a request other than Input leaves the main list
    // empty.
    for (auto& c : result.mainResults) {
      if (joinedRubies(c.data) == typed) main.push_back(std::move(c));
    }
  }
  lastMainCandidates_ = std::move(main);
  lastPredictionCandidates_ = std::move(result.predictionResults);
  // Both lists are kept beside the active one, so setConfig() can switch the view without another
  // conversion.
  lastCandidates_ = settings_.view == BrindoCandidateView::prediction ? lastPredictionCandidates_ : lastMainCandidates_;
  // Has to precede pageResult(), which cuts the displayed window from page_; an old page number
  // would be applied to the new list.
  page_ = 0;

  ExecutionResult out = pageResult(submitted, Action::candidatesUpdated);
  out.executedCommand = executed;
  out.message = std::move(message);
  out.predictiveInputTime = predictiveInputTime;
  // The entropy is taken over the filtered main candidates, whichever view is active.
  if (exactMatch) {
    std::vector<double> values;
    values.reserve(lastMainCandidates_.size());
    for (const auto& c : lastMainCandidates_) values.push_back(c.value);
    out.entropy = candidateEntropy(values);
  }
  out.elapsedTime = secondsSince(start);
  return out;
}

// Copies the present state into a result without converting. It reports the request as both
// submitted and executed; refreshCandidates() overwrites the second.
BrindoSession::ExecutionResult BrindoSession::pageResult(const BrindoSessionRequest& request, Action action) const {
  ExecutionResult out;
  out.action = action;
  out.submittedCommand = request;
  out.executedCommand = request;
  out.composingText = composingText_;
  out.leftSideContext = leftSideContext_;
  out.rightSideContext = settings_.rightSideContext;
  out.candidates = lastCandidates_;
  const BrindoCandidateWindow window = candidateWindow(page_, settings_.displayTopN, lastCandidates_.size());
  // An empty window leaves displayedCandidates empty, while the start index and the page are still
  // reported.
  if (!window.empty()) {
    out.displayedCandidates.assign(lastCandidates_.begin() + static_cast<ptrdiff_t>(window.begin()),
                                   lastCandidates_.begin() + static_cast<ptrdiff_t>(window.end));
  }
  out.displayedCandidateStartIndex = window.start;
  out.page = page_;
  out.histories = histories_;
  return out;
}

BrindoSession::ExecutionResult BrindoSession::execute(const BrindoSessionRequest& request) {
  // Recorded before anything can throw, so failed requests are in the history and each result
  // already lists its own request. The argument must not refer to an element of histories_: this
  // push may move the elements while `request` is still read below.
  histories_.push_back(request);
  using R = BrindoSessionRequest;
  if (const auto* input = request.as<R::Input>()) {
    // The mapped text is both inserted and reported as executed, so the exact-match filter
    // compares with "ー" and not with the typed "-".
    const std::string mapped = mapConsolePunctuation(input->text);
    composingText_.insertAtCursorPosition(nfc(toUtf16(mapped)), settings_.inputStyle);
    return refreshCandidates(request, R::Input{mapped}, std::nullopt, std::nullopt);
  }
  // Inserts a separator element instead of text and converts again.
  if (request.as<R::Special>()) {
    composingText_.insertAtCursorPosition(
        std::vector{ComposingText::InputElement(InputPiece::compositionSeparator(), settings_.inputStyle)});
    return refreshCandidates(request, request, std::nullopt, std::nullopt);
  }
  if (request.as<R::DeleteBackward>()) return deleteBackward(request);
  if (const auto* move = request.as<R::MoveCursor>()) return moveCursor(request, move->offset);
  if (const auto* edit = request.as<R::EditSegment>()) return editSegment(request, edit->offset);
  if (const auto* select = request.as<R::SelectCandidate>()) return selectCandidate(request, select->index);
  if (request.as<R::NextPage>()) {
    // Stops at INT64_MAX, where another increment would overflow. The number of candidates sets no
    // limit here; candidateWindow() receives the page as it is.
    if (page_ < INT64_MAX) ++page_;
    return pageResult(request, Action::pageUpdated);
  }
  if (request.as<R::Save>()) return save(request);
  if (request.as<R::ClearComposition>()) {
    reset();
    ExecutionResult out = pageResult(request, Action::stateCleared);
    out.message = "composition is stopped";
    return out;
  }
  if (const auto* context = request.as<R::SetContext>()) {
    // Appends to the left context and does not replace it: "東" followed by "京" leaves "東京". The
    // stored candidates stay until the next conversion.
    leftSideContext_ += nfc(toUtf16(context->text));
    return pageResult(request, Action::noAction);
  }
  if (const auto* config = request.as<R::SetConfig>()) return setConfig(request, *config);
  if (const auto* dump = request.as<R::DumpHistory>()) return dumpHistory(request, dump->fileName);
  if (request.as<R::Help>()) {
    ExecutionResult out = pageResult(request, Action::helpRequested);
    out.message = BrindoSessionRequest::helpText();
    return out;
  }
  if (request.as<R::Quit>()) return pageResult(request, Action::quit);
  if (const auto* predict = request.as<R::PredictInput>()) return predictInput(request, predict->count);
  // A typo-correction request is only recorded; the driver runs the search.
  return pageResult(request, Action::noAction);
}

BrindoSession::ExecutionResult BrindoSession::deleteBackward(const BrindoSessionRequest& request) {
  // With nothing being composed, the deletion takes the last character of the committed text. The
  // length is counted in characters and converted to a code unit offset, so a character of several
  // units goes as a whole.
  if (composingText_.convertTarget().empty()) {
    if (!leftSideContext_.empty()) {
      leftSideContext_.resize(characterOffset(leftSideContext_, characterCount(leftSideContext_) - 1));
    }
    return pageResult(request, Action::noAction);
  }
  // Deletion works at the end of the text, even after a segment edit left the cursor inside. The
  // full length is enough to reach the end from any position, and clearing the flag makes the next
  // positive edit a first edit again.
  if (!composingText_.isAtEndIndex()) {
    composingText_.moveCursorFromCursorPosition(static_cast<int>(characterCount(composingText_.convertTarget())));
    didExperienceSegmentEdition_ = false;
  }
  composingText_.deleteBackwardFromCursorPosition(1);
  return refreshCandidates(request, request, std::nullopt, std::nullopt);
}

// Moves the last `count` characters of the left context to the front of the composition. `count`
// must not exceed the context's length, or total - count would wrap. With "今日は" and 2, the cut is
// at 1: "今" stays and "日は" moves.
void BrindoSession::insertLeftContextIntoComposition(size_t count) {
  const size_t total = characterCount(leftSideContext_);
  const size_t cut = characterOffset(leftSideContext_, total - count);
  const std::u16string moved = leftSideContext_.substr(cut);
  leftSideContext_.resize(cut);
  std::vector<ComposingText::InputElement> input;
  // Committed text is already in its final form, so it enters in the direct style and does not
  // pass through the session's input style. Input elements and converted text get the same prefix
  // and so stay matched.
  for (const Character& c : characters(moved)) input.emplace_back(c, InputStyle::direct());
  input.insert(input.end(), composingText_.input().begin(), composingText_.input().end());
  composingText_ = ComposingText(0, std::move(input), moved + composingText_.convertTarget());
}

// Moves by n characters in one of three ways: between the two contexts when nothing is composed,
// back into the committed text when n passes the start of the composition, and otherwise within
// the composition.
BrindoSession::ExecutionResult BrindoSession::moveCursor(const BrindoSessionRequest& request, int64_t n) {
  const auto length = static_cast<int64_t>(characterCount(composingText_.convertTarget()));
  const int64_t cursor = composingText_.convertTargetCursorPosition();
  const uint64_t leftLength = characterCount(leftSideContext_);
  bool moved = false;
  if (length == 0) {
    if (n < 0) {
      // Limited to the text there is: with "東京" on the left and n = -5, k is 2 and the cut is 0.
      // The piece goes in front of the right context, which keeps the reading order.
      const uint64_t k = std::min(magnitude(n), leftLength);
      if (k > 0) {
        const size_t cut = characterOffset(leftSideContext_, leftLength - k);
        settings_.rightSideContext.insert(0, leftSideContext_.substr(cut));
        leftSideContext_.resize(cut);
        moved = true;
      }
    } else if (n > 0 && !settings_.rightSideContext.empty()) {
      // The mirror case: the first n characters of the right context are appended to the left one,
      // so "です" with n = 1 hands over "で".
      const size_t take = characterOffset(settings_.rightSideContext, static_cast<size_t>(n));
      leftSideContext_ += settings_.rightSideContext.substr(0, take);
      settings_.rightSideContext.erase(0, take);
      moved = true;
    }
  } else if (n < 0 && magnitude(n) > static_cast<uint64_t>(cursor)) {
    // Past the start of the composition: committed text to the left comes back into it.
    const uint64_t k = std::min(magnitude(n) - static_cast<uint64_t>(cursor), leftLength);
    // The part of the move that lies inside the composition is already subtracted: cursor 2, n =
    // -5 and two committed characters give min(3, 2) = 2. With no committed text, k is 0 and the
    // request ends as noAction.
    if (k > 0) {
      insertLeftContextIntoComposition(static_cast<size_t>(k));
      moved = true;
    }
  } else {
    // A move past the right end stops at the end; the right context is not drawn in. An offset
    // that changes nothing, such as 0, still leads to a new conversion.
    const int64_t target = clampedMove(cursor, n, 0, length);
    composingText_.moveCursorFromCursorPosition(static_cast<int>(target - cursor));
    moved = true;
  }
  if (!moved) return pageResult(request, Action::noAction);
  // A cursor inside the text counts as an edited segment, so a following editSegment() measures
  // from it.
  didExperienceSegmentEdition_ = !composingText_.isAtEndIndex();
  return refreshCandidates(request, request, std::nullopt, std::nullopt);
}

// Sets where the converted segment ends by moving the cursor. A positive n is a length on the
// first edit and a relative step afterwards: for five characters with the cursor at the end, n = 2
// gives 2, and another n = 1 gives 3.
BrindoSession::ExecutionResult BrindoSession::editSegment(const BrindoSessionRequest& request, int64_t n) {
  if (composingText_.convertTarget().empty()) return pageResult(request, Action::noAction);
  const auto length = static_cast<int64_t>(characterCount(composingText_.convertTarget()));
  const int64_t cursor = composingText_.convertTargetCursorPosition();
  int64_t target = 0;
  if (n <= 0) {
    target = clampedMove(cursor, n, 0, length);
  } else if (cursor != length || didExperienceSegmentEdition_) {
    target = clampedMove(cursor, n, 0, length);
  } else {
    // The first edit of a fresh composition: the segment becomes its first n characters.
    target = std::min(n, length);
  }
  // The segment keeps at least one character, since an empty prefix would leave nothing to
  // convert. The early return above guarantees a length of 1 or more, so this stays in range.
  target = std::max<int64_t>(target, 1);
  composingText_.moveCursorFromCursorPosition(static_cast<int>(target - cursor));
  didExperienceSegmentEdition_ = true;
  return refreshCandidates(request, request, std::nullopt, std::nullopt);
}

BrindoSession::ExecutionResult BrindoSession::selectCandidate(const BrindoSessionRequest& request, int64_t index) {
  // The index counts through the whole active list, not the displayed page. The sign is tested
  // before the cast, which would turn a negative index into a huge one, and the throw comes before
  // any state other than the history changes.
  if (index < 0 || static_cast<uint64_t>(index) >= lastCandidates_.size()) {
    throw SessionError(BrindoSessionError::invalidCandidateIndex(index));
  }
  const Candidate candidate = lastCandidates_[static_cast<size_t>(index)];
  converter_->setCompletedData(candidate);
  converter_->updateLearningData(candidate);
  // Removes the part of the input that the candidate covers. If text remains, the cursor goes to
  // its end so that all of it is converted next; if not, the composition is ended in the converter
  // too.
  composingText_.prefixComplete(candidate.composingCount);
  if (composingText_.convertTarget().empty()) {
    composingText_ = ComposingText();
    converter_->stopComposition();
  } else {
    composingText_.moveCursorFromCursorPosition(
        static_cast<int>(characterCount(composingText_.convertTarget())) - composingText_.convertTargetCursorPosition());
  }
  didExperienceSegmentEdition_ = false;
  // Must come before the refresh: makeRequestOptions() then gives the conversion of the remaining
  // text the submitted words as its left context.
  leftSideContext_ += candidate.text;
  return refreshCandidates(request, request, "Submit " + toUtf8(candidate.text), std::nullopt);
}

BrindoSession::ExecutionResult BrindoSession::save(const BrindoSessionRequest& request) {
  // The learning memory is written first: when that fails nothing else changes and ":s" can be
  // repeated, since the converter keeps the words it could not write.
  if (const auto error = converter_->commitUpdateLearningData()) {
    throw SessionError(BrindoSessionError::fileFailure(BrindoSessionError::Kind::learningMemorySaveFailed,
                                                       settings_.requestOptions.memoryDirectoryURL, *error));
  }
  // Only the composition is dropped; the candidates and both contexts remain, and pageResult()
  // below shows the emptied text.
  composingText_ = ComposingText();
  converter_->stopComposition();
  ExecutionResult out = pageResult(request, Action::saved);
  out.message = settings_.requestOptions.learningType == LearningType::inputAndOutput
                    ? "saved"
                    : "anything should not be saved because the learning type is not for update memory";
  return out;
}

BrindoSession::ExecutionResult BrindoSession::setConfig(const BrindoSessionRequest& request,
                                                        const BrindoSessionRequest::SetConfig& config) {
  // Throws before the page or the active list is touched.
  if (auto error = settings_.applyConfig(config.key, config.value)) throw SessionError(std::move(*error));
  page_ = 0;
  // Just the view takes effect at once, by choosing between the two stored lists. Keys that affect
  // conversion wait for the next one.
  if (config.key == "view") {
    lastCandidates_ =
        settings_.view == BrindoCandidateView::prediction ? lastPredictionCandidates_ : lastMainCandidates_;
  }
  ExecutionResult out = pageResult(request, Action::configUpdated);
  out.message = config.key + "=" + config.value;
  return out;
}

// The settings must come first, because looksLikeHistoryDump() recognizes an earlier dump by its
// opening line. Newlines are put between entries, so the text has none at its end.
std::string BrindoSession::historyDumpText() const {
  std::string text;
  const auto append = [&](const BrindoSessionRequest& r) {
    if (!text.empty()) text += '\n';
    text += r.encodedCommand();
  };
  for (const auto& r : settings_.makeConfigurationRequests()) append(r);
  for (const auto& r : histories_) {
    if (!r.as<BrindoSessionRequest::DumpHistory>()) append(r);
  }
  return text;
}

// Settles the path, then checks what is already there, and writes last, so a refusal leaves the
// file as it was.
BrindoSession::ExecutionResult BrindoSession::dumpHistory(const BrindoSessionRequest& request,
                                                          const std::optional<std::string>& name) {
  namespace fs = std::filesystem;
  const fs::path given = name.value_or("history.txt");
  // Throws on each call, which is why the code after a failed check can rely on that check, as
  // with *existing below.
  const auto fail = [&](const fs::path& file, std::string reason) {
    throw SessionError(
        BrindoSessionError::fileFailure(BrindoSessionError::Kind::historyDumpFailed, file, std::move(reason)));
  };
  fs::path file = fs::absolute(given);
  if (dumpPolicy_.folder) {
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(fs::absolute(*dumpPolicy_.folder), ec);
    // Joining with an absolute name yields that name alone, so it also reaches the comparison
    // below. Resolving both paths removes ".." steps and existing symbolic links first.
    file = fs::weakly_canonical(folder / given, ec);
    // Compares path components, not characters: for the folder "/a/dumps", "/a/dumps2/x" differs
    // at the second component although its string begins the same. The name is inside when the
    // folder's components are all matched.
    const auto [end, _] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    if (ec || given.empty() || end != folder.end() || file == folder) {
      fail(file, "the name leads out of the dump folder " + folder.string());
    }
  }
  std::error_code ec;
  const auto status = fs::status(file, ec);
  if (fs::exists(status) && !dumpPolicy_.replaceAnyFile) {
    if (!fs::is_regular_file(status)) fail(file, "it exists and is not a regular file");
    std::string error;
    const auto existing = platform::readFile(file.string(), &error);
    if (!existing) fail(file, error);
    if (!existing->empty() && !looksLikeHistoryDump(*existing)) {
      fail(file, "the file exists and is not a command history dump; it is left as it is");
    }
  }
  std::string error;
  if (!platform::writeFileAtomically(file.string(), historyDumpText(), &error)) fail(file, error);
  return pageResult(request, Action::noAction);
}

BrindoSession::ExecutionResult BrindoSession::predictInput(const BrindoSessionRequest& request, int64_t count) {
  // Brings the count into 1 to 50, so 0 asks for 1 and 200 for 50; the cast to int then cannot
  // lose anything.
  const int limited = static_cast<int>(std::clamp<int64_t>(count, 1, 50));
  const auto start = SessionClock::now();
  const NextInputPredictionResult prediction = converter_->predictNextInputText(
      leftSideContext_, composingText_, limited, 0, std::nullopt, makeRequestOptions(), settings_.inputStyle,
      debugPossibleNexts_);
  const double elapsed = secondsSince(start);
  // Nothing has been changed yet, so an empty prediction leaves the composition and candidates as
  // they were.
  if (prediction.predictedText.empty()) {
    ExecutionResult out = pageResult(request, Action::noAction);
    out.predictiveInputTime = elapsed;
    return out;
  }
  // The prediction replaces the last suffixCount characters, so they must go before its text is
  // inserted.
  if (prediction.suffixCount > 0) composingText_.deleteBackwardFromCursorPosition(prediction.suffixCount);
  std::u16string text = prediction.predictedText;
  if (settings_.inputStyle.kind() == InputStyle::Kind::roman2kana) text = toHiragana(text);
  composingText_.insertAtCursorPosition(text, settings_.inputStyle);
  // Reported as an Input of the predicted text, while the history holds the prediction request
  // itself; a replay therefore predicts again instead of inserting this text.
  return refreshCandidates(request, BrindoSessionRequest::Input{toUtf8(text)}, std::nullopt, elapsed);
}

// Passes the left context and the whole composing text to the engine and times that call. Nothing
// is recorded here; the history entry comes from execute() or recordHistory().
BrindoSession::TypoCorrectionResult BrindoSession::experimentalRequestTypoCorrection(
    const ExperimentalTypoCorrectionConfig& config) const {
  const auto start = SessionClock::now();
  TypoCorrectionResult out;
  out.candidates = converter_->experimentalRequestTypoCorrection(leftSideContext_, composingText_, makeRequestOptions(),
                                                                 settings_.inputStyle, config);
  out.elapsedTime = secondsSince(start);
  return out;
}

}  // namespace kanakanji
