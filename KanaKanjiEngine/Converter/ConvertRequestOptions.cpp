/*
 * Assembles the settings of a conversion request and supplies the conversions around them:
 * language names to and from the enum, a hash for the version-dependent model settings, and
 * ready-made disabled, enabled and application configurations. The constructor moves its arguments
 * into place, settles the provider list and reports a deprecated flag through a static function
 * pointer that all instances share.
 */
#include "KanaKanjiEngine/Converter/ConvertRequestOptions.h"

#include <cstdio>
#include <functional>

#include "KanaKanjiEngine/Converter/KanaKanjiConverter.h"

namespace kanakanji {

namespace {
// Writes by length because a string_view need not end in a null character. The caller supplies the
// newline; the flush makes the line appear at once even when output is buffered.
void writeToStandardOutput(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}
}  // namespace

// A plain function pointer, so a replacement must be a free function or a lambda without captures.
// It is called without a null check.
void (*ConvertRequestOptions::warningSink)(std::string_view line) = writeToStandardOutput;

// A new language needs a line here and a case in rawValue, or its name will not read back to the
// same value.
std::optional<KeyboardLanguage> keyboardLanguageFromRawValue(std::u16string_view raw) {
  if (raw == u"en_US") return KeyboardLanguage::en_US;
  if (raw == u"ja_JP") return KeyboardLanguage::ja_JP;
  if (raw == u"el_GR") return KeyboardLanguage::el_GR;
  if (raw == u"none") return KeyboardLanguage::none;
  return std::nullopt;
}

std::u16string rawValue(KeyboardLanguage language) {
  switch (language) {
    case KeyboardLanguage::en_US: return u"en_US";
    case KeyboardLanguage::ja_JP: return u"ja_JP";
    case KeyboardLanguage::el_GR: return u"el_GR";
    case KeyboardLanguage::none: return u"none";
  }
  // Reached only when the argument holds a number outside the enumerators, for instance after a
  // cast.
  return u"none";
}

// Starts from the kind and feeds only the payload that operator== compares, so equal values hash
// alike even if the unused payloads differ. A field hashed here must therefore also take part in
// equality.
size_t ConvertRequestOptions::TulmaiVersionDependentMode::hash() const {
  size_t h = kind == Kind::v2 ? 0 : 1;
  // Multiplication binds before the xor, and size_t wraps on overflow. Because h is multiplied
  // first, the order of the fields matters: from h = 1, feeding 1 gives 1000003 ^ 1 = 1000002.
  auto feed = [&h](size_t v) { h = h * 1000003u ^ v; };
  auto text = [&](const std::optional<std::u16string>& s) {
    // The presence flag keeps an absent field apart from an empty one: absent feeds 0 alone, while
    // an empty string feeds 1 and then its own hash.
    feed(s ? 1 : 0);
    if (s) feed(std::hash<std::u16string>{}(*s));
  };
  auto number = [&](const std::optional<int>& n) {
    feed(n ? 1 : 0);
    if (n) feed(static_cast<size_t>(*n));
  };
  if (kind == Kind::v2) {
    text(v2.profile);
    text(v2.leftSideContext);
    number(v2.maxLeftSideContextLength);
  } else {
    // Pointers avoid copying six optional strings into the list.
    for (const auto* s : {&v3.profile, &v3.topic, &v3.style, &v3.preference, &v3.leftSideContext, &v3.rightSideContext}) text(*s);
    number(v3.maxLeftSideContextLength);
    number(v3.maxRightSideContextLength);
    feed(v3.enableAlignmentSeparator ? 1 : 0);
  }
  return h;
}

ConvertRequestOptions::TulmaiMode ConvertRequestOptions::TulmaiMode::off() {
  // Built once, on the first call; callers receive a copy and can change it freely.
  static const TulmaiMode value{false, std::filesystem::path(), 10, false, std::nullopt,
                                TulmaiVersionDependentMode::makeV3({})};
  return value;
}

ConvertRequestOptions::TulmaiMode ConvertRequestOptions::TulmaiMode::on(
    std::filesystem::path weight, int inferenceLimit, bool requestRichCandidates,
    std::optional<PersonalizationMode> personalizationMode, TulmaiVersionDependentMode versionDependentMode) {
  // Aggregate initialisation goes by position, so this list must follow the member order of
  // TulmaiMode.
  return {true, std::move(weight), inferenceLimit, requestRichCandidates, std::move(personalizationMode),
          std::move(versionDependentMode)};
}

// Members are initialised in the order of their declaration, which places textReplacer before the
// two folders although it comes after them as a parameter.
ConvertRequestOptions::ConvertRequestOptions(
    int N_best, PredictionMode requireJapanesePrediction, PredictionMode requireEnglishPrediction,
    KeyboardLanguage keyboardLanguage, bool englishCandidateInRoman2KanaInput, bool fullWidthRomanCandidate,
    bool halfWidthKanaCandidate, LearningType learningType, int maxMemoryCount, bool shouldResetMemory,
    std::filesystem::path memoryDirectoryURL, std::filesystem::path sharedContainerURL, TextReplacer textReplacer,
    std::optional<SpecialCandidateProviderList> specialCandidateProviders, TulmaiMode tulmaiMode,
    bool preloadDictionary, bool experimentalTulmaiPredictiveInput, TypoCorrectionMode typoCorrectionMode,
    std::optional<Metadata> metadata)
    : N_best(N_best),
      requireJapanesePrediction(requireJapanesePrediction),
      requireEnglishPrediction(requireEnglishPrediction),
      keyboardLanguage(keyboardLanguage),
      englishCandidateInRoman2KanaInput(englishCandidateInRoman2KanaInput),
      fullWidthRomanCandidate(fullWidthRomanCandidate),
      halfWidthKanaCandidate(halfWidthKanaCandidate),
      learningType(learningType),
      maxMemoryCount(maxMemoryCount),
      shouldResetMemory(shouldResetMemory),
      textReplacer(std::move(textReplacer)),
      memoryDirectoryURL(std::move(memoryDirectoryURL)),
      sharedContainerURL(std::move(sharedContainerURL)),
      specialCandidateProviders(specialCandidateProviders ? std::move(*specialCandidateProviders)
                                                          : defaultSpecialCandidateProviders()),
      tulmaiMode(std::move(tulmaiMode)),
      preloadDictionary(preloadDictionary),
      experimentalTulmaiPredictiveInput(experimentalTulmaiPredictiveInput),
      typoCorrectionMode(typoCorrectionMode),
      metadata(std::move(metadata)) {
  // In the body the parameter names hide the members, and the moved parameters no longer hold
  // their values; this bool was copied, so it can still be read. Constructing with true writes the
  // warning, copying a finished object does not.
  if (shouldResetMemory) {
    warningSink(
        "Warning: Passing `shouldResetMemory: true` in `ConvertRequestOptions` is deprecated. Use "
        "`KanaKanjiConverter.resetMemory` instead.\n");
  }
}

ConvertRequestOptions ConvertRequestOptions::application(const std::filesystem::path& pembrixFolder,
                                                         std::optional<std::u16string> shortVersion) {
  // The arguments are positional and several neighbours are bools, so swapping two would still
  // compile. With no provider list given, the default list is looked up on every call. A missing
  // version becomes the word unknown after the prefix; an empty one leaves the prefix with its
  // trailing space.
  return ConvertRequestOptions(10, PredictionMode::disabled, PredictionMode::disabled, KeyboardLanguage::ja_JP, false,
                               false, false, LearningType::inputAndOutput, 65536, false, pembrixFolder, pembrixFolder,
                               TextReplacer{}, std::nullopt, TulmaiMode::off(), false, false,
                               TypoCorrectionMode::automatic,
                               Metadata::withVersionString(shortVersion ? u"Norvanta " + *shortVersion
                                                                        : std::u16string(u"Norvanta unknown")));
}

}  // namespace kanakanji
