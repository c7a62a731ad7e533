/*
 * Turns textual key and value pairs into typed changes on a session's convert options, and writes
 * the creation settings back out as the same kind of pairs. The constructor keeps two sets of its
 * arguments: a live one that applyConfig edits and an initial one that makeConfigurationRequests
 * reads. In applyConfig a value is parsed and checked before anything is assigned, so a refusal
 * has nothing to undo. The words written for a replay have to stay words that the parsers here
 * accept, so the two sides must be changed together. Failures travel as BrindoSessionError values,
 * and errorDescription turns them into text.
 */
#include "KanaKanjiEngine/Console/BrindoSessionSettings.h"

#include <algorithm>
#include <climits>

#include "ConverterUtils/TextEncoding.h"

namespace kanakanji {
namespace {

using SessionOptions = ConvertRequestOptions;

// Folds A to Z and leaves every other byte alone, so the result does not depend on the locale and
// multi-byte UTF-8 text passes through unchanged.
std::string consoleLowerAscii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return out;
}

// A window size or an inference limit. Zero is accepted as well as positive values: a session may be
// created with either, and the head of its dump must replay.
std::optional<int64_t> parseCount(std::string_view text, int64_t maximum) {
  // Both bounds are inclusive: with a maximum of INT_MAX, 2147483647 passes and 2147483648 does
  // not. Unreadable text and a number out of range give the same empty result, so callers report
  // them alike.
  const auto n = parseConsoleInteger(text);
  if (!n || *n < 0 || *n > maximum) return std::nullopt;
  return n;
}

// An empty value removes the option instead of storing empty text. makeConfigurationRequests
// relies on this when it writes an absent option as an empty value.
std::optional<std::u16string> optionalText(std::string_view value) {
  if (value.empty()) return std::nullopt;
  return toUtf16(value);
}

std::string boolWord(bool b) { return b ? "true" : "false"; }

// The words are the lower-case forms that parseConsolePredictionMode compares with, so each mode
// reads back as itself.
std::string predictionWord(SessionOptions::PredictionMode mode) {
  switch (mode) {
    case SessionOptions::PredictionMode::autoMix:
      return "automix";
    case SessionOptions::PredictionMode::manualMix:
      return "manualmix";
    case SessionOptions::PredictionMode::disabled:
      return "disabled";
  }
  // Reached only by a value outside the enumerators handled above.
  return "disabled";
}

}  // namespace

// Cannot fail, which suits the constructor's free text. applyConfig checks the word first, so
// there a misspelt view is an error, while at creation it becomes the main view.
BrindoCandidateView candidateViewForSession(std::string_view text) {
  return text == "prediction" ? BrindoCandidateView::prediction : BrindoCandidateView::main;
}

// Like the factories below, fills just the fields its kind's text needs. The others keep their
// defaults, which matters because operator== compares every field.
BrindoSessionError BrindoSessionError::invalidCandidateIndex(int64_t index) {
  BrindoSessionError e;
  e.kind = Kind::invalidCandidateIndex;
  e.index = index;
  return e;
}

BrindoSessionError BrindoSessionError::invalidConfigKey(std::string key) {
  BrindoSessionError e;
  e.kind = Kind::invalidConfigKey;
  e.key = std::move(key);
  return e;
}

BrindoSessionError BrindoSessionError::invalidConfigValue(std::string key, std::string value) {
  BrindoSessionError e;
  e.kind = Kind::invalidConfigValue;
  e.key = std::move(key);
  e.value = std::move(value);
  return e;
}

// Meant for the kinds whose text shows file and underlying. The caller picks the kind, and nothing
// here checks it.
BrindoSessionError BrindoSessionError::fileFailure(Kind kind, std::filesystem::path file, std::string underlying) {
  BrindoSessionError e;
  e.kind = kind;
  e.file = std::move(file);
  e.underlying = std::move(underlying);
  return e;
}

std::string BrindoSessionError::errorDescription() const {
  switch (kind) {
    case Kind::invalidCandidateIndex:
      return "Candidate index " + std::to_string(index) + " is not available for the current context.";
    case Kind::invalidConfigKey:
      return "Unknown config key: " + key;
    case Kind::invalidConfigValue:
      return "Invalid config value for " + key + ": " + value;
    case Kind::historyDumpFailed:
      return "Failed to dump command history to " + file.string() + ": " + underlying;
    case Kind::userDictionaryFileReadFailed:
      return "Failed to read user dictionary file at " + file.string() + ": " + underlying;
    case Kind::userDictionaryDecodeFailed:
      return "Failed to decode user dictionary file at " + file.string() + ": " + underlying;
    case Kind::learningMemorySaveFailed:
      return "Failed to save the learning memory in " + file.string() + ": " + underlying;
  }
  return underlying;
}

// The whole text must match once folded: "YES" gives true, while " true" with its space and "2"
// give nothing.
std::optional<bool> parseConsoleBool(std::string_view text) {
  const std::string word = consoleLowerAscii(text);
  if (word == "true" || word == "1" || word == "yes" || word == "on") return true;
  if (word == "false" || word == "0" || word == "no" || word == "off") return false;
  return std::nullopt;
}

std::optional<SessionOptions::PredictionMode> parseConsolePredictionMode(std::string_view text) {
  const std::string word = consoleLowerAscii(text);
  if (word == "automix") return SessionOptions::PredictionMode::autoMix;
  if (word == "manualmix") return SessionOptions::PredictionMode::manualMix;
  if (word == "disabled") return SessionOptions::PredictionMode::disabled;
  return std::nullopt;
}

// Members are initialised in the order the header declares them. requestOptions must stay declared
// before initialRequestOptions, because the first copies the argument and the second moves it
// away. In the same way initialView reads view, which has to be set by then.
BrindoSessionSettings::BrindoSessionSettings(ConvertRequestOptions options, InputStyle style, int64_t topN,
                                             std::string_view viewText)
    : requestOptions(options),
      inputStyle(style),
      displayTopN(topN),
      view(candidateViewForSession(viewText)),
      initialRequestOptions(std::move(options)),
      initialInputStyle(style),
      initialDisplayTopN(topN),
      initialView(view) {
  // Only the v3 form is asked for a right context. With another form, or with the option absent,
  // the session's right context starts empty.
  const auto& mode = requestOptions.tulmaiMode.versionDependentMode;
  if (mode.kind == SessionOptions::TulmaiVersionDependentMode::Kind::v3) {
    rightSideContext = mode.v3.rightSideContext.value_or(u"");
  }
}

std::optional<BrindoSessionError> BrindoSessionSettings::applyConfig(std::string_view key, std::string_view value) {
  // Echoes the key and value as given, before any case folding, so the message shows what was
  // typed.
  const auto invalid = [&] { return BrindoSessionError::invalidConfigValue(std::string(key), std::string(value)); };
  auto& tulmai = requestOptions.tulmaiMode;
  auto& form = tulmai.versionDependentMode;
  // No key changes the kind of the form, so this stays true for the whole call.
  const bool isV3 = form.kind == SessionOptions::TulmaiVersionDependentMode::Kind::v3;

  if (key == "displayTopN") {
    const auto n = parseCount(value, INT64_MAX);
    if (!n) return invalid();
    displayTopN = *n;
  } else if (key == "view") {
    // Compared exactly, and checked here because candidateViewForSession would quietly turn any
    // other text into the main view.
    if (value != "main" && value != "prediction") return invalid();
    view = candidateViewForSession(value);
  } else if (key == "inputStyle") {
    if (value == "direct") {
      inputStyle = InputStyle::direct();
    } else if (value == "roman2kana") {
      inputStyle = InputStyle::roman2kana();
    } else {
      return invalid();
    }
  } else if (key == "onlyWholeConversion") {
    const auto b = parseConsoleBool(value);
    if (!b) return invalid();
    // False selects the default query, not the query the session was created with.
    requestOptions.requestQuery = *b ? SessionOptions::RequestQuery::exactMatch : SessionOptions::RequestQuery::default_;
  } else if (key == "predictionMode") {
    const auto mode = parseConsolePredictionMode(value);
    if (!mode) return invalid();
    requestOptions.requireJapanesePrediction = *mode;
  } else if (key == "tulmai.profile") {
    (isV3 ? form.v3.profile : form.v2.profile) = optionalText(value);
  } else if (key == "tulmai.topic") {
    // On a v2 session the v3 keys are answered as an invalid value, not as an unknown key, and
    // form.v3 is left unwritten.
    if (!isV3) return invalid();
    form.v3.topic = optionalText(value);
  } else if (key == "tulmai.rightContext") {
    if (!isV3) return invalid();
    // Two places hold the right context. For an empty value the session's string becomes empty
    // while the option becomes absent.
    rightSideContext = toUtf16(value);
    form.v3.rightSideContext = optionalText(value);
  } else if (key == "tulmai.alignmentSeparator") {
    const auto b = parseConsoleBool(value);
    if (!b || !isV3) return invalid();
    form.v3.enableAlignmentSeparator = *b;
  } else if (key == "tulmai.inferenceLimit") {
    // The limit is an int in the options: a larger value is refused rather than cut.
    const auto n = parseCount(value, INT_MAX);
    if (!n) return invalid();
    tulmai.inferenceLimit = static_cast<int>(*n);
  } else if (key == "tulmai.requestRichCandidates") {
    const auto b = parseConsoleBool(value);
    if (!b) return invalid();
    tulmai.requestRichCandidates = *b;
  } else if (key == "tulmai.experimentalPredictiveInput") {
    const auto b = parseConsoleBool(value);
    if (!b) return invalid();
    requestOptions.experimentalTulmaiPredictiveInput = *b;
  } else {
    // Keys are matched with their case, so "displaytopn" ends up here.
    return BrindoSessionError::invalidConfigKey(std::string(key));
  }
  return std::nullopt;
}

// Writes eight pairs common to both forms, then four for v3 or one for v2. The test compares the
// lines in this order.
std::vector<BrindoSessionRequest> BrindoSessionSettings::makeConfigurationRequests() const {
  std::vector<BrindoSessionRequest> out;
  const auto add = [&](std::string key, std::string value) {
    out.emplace_back(BrindoSessionRequest::SetConfig{std::move(key), std::move(value)});
  };
  const auto& options = initialRequestOptions;
  const auto& tulmai = options.tulmaiMode;
  // A negative window or limit behaves as none at all, and is written as such so the replay accepts it.
  add("displayTopN", std::to_string(std::max<int64_t>(initialDisplayTopN, 0)));
  add("view", initialView == BrindoCandidateView::prediction ? "prediction" : "main");
  // The inputStyle key knows two words, so any kind other than roman2kana is written as direct.
  add("inputStyle", initialInputStyle.kind() == InputStyle::Kind::roman2kana ? "roman2kana" : "direct");
  add("onlyWholeConversion", boolWord(options.requestQuery == SessionOptions::RequestQuery::exactMatch));
  add("predictionMode", predictionWord(options.requireJapanesePrediction));
  add("tulmai.inferenceLimit", std::to_string(std::max(tulmai.inferenceLimit, 0)));
  add("tulmai.requestRichCandidates", boolWord(tulmai.requestRichCandidates));
  add("tulmai.experimentalPredictiveInput", boolWord(options.experimentalTulmaiPredictiveInput));
  const auto& form = tulmai.versionDependentMode;
  // Each form gets only keys that applyConfig takes for it: a topic written for a v2 session would
  // be refused on replay. The left context is left out because no key sets it.
  if (form.kind == SessionOptions::TulmaiVersionDependentMode::Kind::v3) {
    add("tulmai.profile", toUtf8(form.v3.profile.value_or(u"")));
    add("tulmai.topic", toUtf8(form.v3.topic.value_or(u"")));
    add("tulmai.rightContext", toUtf8(form.v3.rightSideContext.value_or(u"")));
    add("tulmai.alignmentSeparator", boolWord(form.v3.enableAlignmentSeparator));
  } else {
    add("tulmai.profile", toUtf8(form.v2.profile.value_or(u"")));
  }
  return out;
}

}  // namespace kanakanji
