// dictbuilder [--connection-counts TRANSITIONS [--connection-blend BLEND] [--bound-forms BOUND]] [--general-costs UNIDIC_COSTS] [--edict EDICT [--edict-costs COSTS]] [--unidic-words WORDS [--unidic-words-costs COSTS]] [--enamdict ENAMDICT [--enamdict-costs NAMES]] [--meaning-classes HEADS --meaning-pairs CLASS_PAIRS [--meaning-matrix VALUES]] [--cost-adjustments ADJUSTMENTS] [--connection-adjustments PAIRS] [--entry-list OUT] [--numerals NUMERALS] [--counter-digits COUNTER_DIGITS] [--settle-count-readings 0|1] [--web-spellings WEB_SPELLINGS] [--basic-words BASIC_WORDS] IPADIC_FOLDER CHARID_FILE OUT_FOLDER [WORD_COUNTS [PARAMETERS [CLEANUP [KANJIDIC]]]]
// PARAMETERS, for tuning: "weight,perNat,unseenPenalty,numberPenalty,phraseInitialParticle,newKatakanaPenalty,newCompoundPenalty,unseenParticleSplitPenalty,generalWeight,generalSpread,generalAbsentPenalty,generalUnseenPenalty,generalShrink,generalCommonBelow,functionWordsExempt,functionWordCommonBelow,generalCommonConjugated,generalCommonConjugatedMargin,corpusCountPrior,numberCounterPenalty,digitSpellingPenalty,generalPriorCounts,generalCostPerNat,countCapRatio,countCapMargin,generalMixesSeen,countCapSlope,countCapContexts,generalPriorScope,unseenFormSplitPenalty,phraseInitialDependentNoun,commonPlaceNameBelow,commonPlaceRivalMargin,phraseInitialSuffix,phraseFinalParticleShare,countCapRivalContextShare,phraseInitialSuru,phraseInitialAuxiliary,phraseInitialTe,boundFormEndCharge,formFloorMargin,formFloorRatio,unseenRareFloorCount,unseenRareFloorAbove,seenLemmaFormPenalty,phraseInitialBindingParticle,teOnlyVerbShift,politeFormEndCharge,volitionalStemCharge,counterMisreadingShare,nounWeight,nounWeightFrom"; a shorter list leaves the rest at their defaults.
// TRANSITIONS (costs/connection-counts.tsv) re-estimates the connection matrix from the corpus's id
// transitions; BLEND, for tuning: "weight,perNat,countPrior,unseenPenalty,minRowCount,marginal,groupFields" (weight 0: ipadic's matrix).
// BOUND, for tuning: "penalty,minShare,minCount,maxClasses[,unseenFormPenalty,formExpectedAtLeast[,conjugationShortfall[,familyPrior]]]" of the
// connections from conjugated forms bound to a few following classes (penalty 0: none) and to the
// classes a form never precedes (unseenFormPenalty 0: none); needs TRANSITIONS.
// UNIDIC_COSTS (costs/unidic-costs.tsv) mixes a general-Japanese prior into the word costs.
// EDICT (Debian edict's file) adds the nouns, suru nouns, na-adjectives, adverbs, noun prefixes, suffixes, counters and set phrases ipadic lacks;
// COSTS, for tuning: "classQuantile,commonBonus,uncommonPenalty,lengthBonus,commonReadingMargin,readingMargin[,commonFloorFromCommonOnly[,phraseBonus[,phraseCeiling]]]".
// WORDS (costs/unidic-words.tsv) adds UniDic's nouns, names, adverbs and affixes ipadic and edict lack, after edict's;
// its costs need UNIDIC_COSTS. COSTS, for tuning: "offset,readingMargin".
// ENAMDICT (Debian enamdict's file) adds whole proper names (people, companies, organisations, stations,
// places with a place suffix) after UniDic's; NAMES, for tuning: "person,company,organisation,station,place
// (each 0 or 1),shortestReading,classQuantile,offset,readingMargin,particleSplitPenalty,knownNameBonus[,katakanaShortestReading]".
// HEADS (costs/meaning-classes.tsv) gives entries their meaning class, CLASS_PAIRS (costs/meaning-pairs.tsv)
// the class-to-class values of "mm.binary"; VALUES, for tuning: "scale,clip,prior,minExpected,negativeShare,offset".
// CLEANUP, for tuning: "dropUnfitSurfaces,dropKatakanaFunctionWords,personNamePenalty,placeNamePenalty,properNounPenalty,rareKanjiPenalty,mixedWritingPenalty,katakanaVariantPenalty,particleHomophonePenalty,katakanaNounVariantPenalty,prefixHomophonePenalty,letterSpellingPenalty,shortKatakanaNamePenalty,shortKatakanaNounPenalty,unseenKatakanaNounPenalty,commonPlaceNamePenalty,unmarkedHomophonePenalty,symbolNameMargin,commonSpellingMargin,defaultCostFormPenalty,literaryFormPenalty,unshownHomophonePenalty,usuallyKanaMargin,contractionCharge,unlistedWebSpellingPenalty,unlistedBasicLemmaPenalty,unlistedEverywherePenalty"
// (the two drops 0 or 1). KANJIDIC (Debian kanjidic's file) marks the common kanji for the rare-kanji
// penalty. An optional argument that is empty or "-" is not given: no file, or the defaults.
// ADJUSTMENTS (costs/cost-adjustments.tsv, from costs/train_costs.py) moves single entries' costs after
// every other rule; OUT gets every entry's surface, reading, left and right id (for that training) and
// its final cost in ipadic units.
// PAIRS (costs/connection-adjustments.tsv, from the same training) moves single cells of the (blended)
// connection matrix before the word costs are weighed with it.
// NUMERALS, for tuning: "compositeCost,largeUnitDigits,oneKanaLeadPenalty,soundChanges,countedPiecePenalty,doubledPenalty,digitSpellings[,shownCounterCount[,countedNumeralMargin[,particleLedReadingPenalty[,oneKanaLeadLongest[,countedReadingKnownPenalty[,countedUnitMargin[,commonHomophoneMargin[,commonHomophoneSeen[,unlistedHomophoneSeen[,kanjiCountedPenalty]]]]]]]]]]"
// (NumeralWords.h; a negative cost or penalty turns its rule off, soundChanges 0 or 1).
// COUNTER_DIGITS (costs/counter-digits.tsv, from costs/counter_digits.py) names the counters the corpus
// writes after digits: their counted words are spelt in digits first (3人 before 三人).
// --settle-count-readings 1 moves the counts of compounds read as their pieces onto the one reading
// the dictionaries list, and drops those with several (settleUnlistedReadings); off by default: the
// development sets' own readings come from the same piece readings (だえんがた for 楕円形).
// WEB_SPELLINGS (costs/web-spellings.tsv, from costs/web_spellings.py): spellings web text writes, one a
// line; the nouns it lacks pay CleanupParameters::unlistedWebSpellingPenalty where it writes their reading.
// BASIC_WORDS (costs/basic-words.tsv, from costs/basic_words.py): the lemmas of verbs and adjectives, JUMAN's
// basic vocabulary's standard spellings and, for readings it lacks, web text's; the forms whose lemma it
// spells otherwise pay CleanupParameters::unlistedBasicLemmaPenalty (CleanupParameters::basicWords).
// OBSCURE, for tuning: "margin,rarityGap,countWeight[,kanjiPenalty[,writtenAtMost]]" of the obscure-spelling
// rule (CleanupParameters::obscureSpellingMargin and the rest; a negative margin turns the rival part off).
// Writes the engine's system dictionary folder from mecab-ipadic's CSVs and matrix.def.
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <string>
#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "KanaKanjiDefaultDictionary/CostAdjustments.h"
#include "KanaKanjiDefaultDictionary/EdictWords.h"
#include "KanaKanjiDefaultDictionary/EnamdictWords.h"
#include "KanaKanjiDefaultDictionary/IpadicImporter.h"
#include "KanaKanjiDefaultDictionary/IpadicMapping.h"
#include "KanaKanjiDefaultDictionary/MeaningClasses.h"
#include "KanaKanjiDefaultDictionary/UnidicWords.h"
#include "ConverterUtils/TextEncoding.h"

namespace {

// Reads a comma list of numbers for tuning into `fields`, in order; a shorter list leaves the rest
// as they are, and anything that is not a number throws with `what`.
void readNumberList(const char* text, std::span<double* const> fields, const char* what) {
  size_t i = 0;
  for (const char* p = text; *p && i < fields.size(); ++i) {
    char* end = nullptr;
    *fields[i] = std::strtod(p, &end);
    if (end == p) throw std::runtime_error(what);
    p = *end == ',' ? end + 1 : end;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string generalCostsFile;
  std::string edictFile;
  std::string edictCosts;
  std::string unidicWordsFile;
  std::string unidicWordsCosts;
  std::string enamdictFile;
  std::string enamdictCosts;
  std::string connectionCountsFile;
  std::string connectionBlend;
  std::string boundForms;
  std::string costAdjustmentsFile;
  std::string entryListFile;
  std::string connectionAdjustmentsFile;
  std::string meaningClassesFile;
  std::string meaningPairsFile;
  std::string meaningValues;
  std::string numeralValues;
  std::string counterDigitsFile;
  std::string settleCountReadings = "0";
  std::string obscureSpellings;
  std::string webSpellingsFile;
  std::string basicWordsFile;
  while (argc >= 3) {
    const std::string option = argv[1];
    std::string* value = option == "--general-costs" ? &generalCostsFile
                         : option == "--edict"       ? &edictFile
                         : option == "--edict-costs" ? &edictCosts
                         : option == "--unidic-words" ? &unidicWordsFile
                         : option == "--unidic-words-costs" ? &unidicWordsCosts
                         : option == "--enamdict" ? &enamdictFile
                         : option == "--enamdict-costs" ? &enamdictCosts
                         : option == "--connection-counts" ? &connectionCountsFile
                         : option == "--connection-blend" ? &connectionBlend
                         : option == "--bound-forms" ? &boundForms
                         : option == "--meaning-classes" ? &meaningClassesFile
                         : option == "--meaning-pairs" ? &meaningPairsFile
                         : option == "--meaning-matrix" ? &meaningValues
                         : option == "--cost-adjustments" ? &costAdjustmentsFile
                         : option == "--entry-list" ? &entryListFile
                         : option == "--connection-adjustments" ? &connectionAdjustmentsFile
                         : option == "--numerals" ? &numeralValues
                         : option == "--counter-digits" ? &counterDigitsFile
                         : option == "--settle-count-readings" ? &settleCountReadings
                         : option == "--obscure-spellings" ? &obscureSpellings
                         : option == "--web-spellings" ? &webSpellingsFile
                         : option == "--basic-words" ? &basicWordsFile
                                                     : nullptr;
    if (!value) break;
    *value = argv[2];
    argv[2] = argv[0];
    argv += 2;
    argc -= 2;
  }
  if (argc < 4 || argc > 8) {
    std::fprintf(stderr,
                 "usage: dictbuilder [--connection-counts TRANSITIONS [--connection-blend BLEND] [--bound-forms BOUND]]\n"
                 "       [--general-costs UNIDIC_COSTS]\n"
                 "       [--edict EDICT [--edict-costs COSTS]] [--unidic-words WORDS [--unidic-words-costs COSTS]]\n"
                 "       [--enamdict ENAMDICT [--enamdict-costs NAMES]]\n"
                 "       [--meaning-classes HEADS --meaning-pairs CLASS_PAIRS [--meaning-matrix VALUES]]\n"
                 "       [--cost-adjustments ADJUSTMENTS] [--connection-adjustments PAIRS] [--entry-list OUT]\n"
                 "       [--numerals NUMERALS] [--counter-digits COUNTER_DIGITS] [--settle-count-readings 0|1]\n"
                 "       [--obscure-spellings OBSCURE] [--web-spellings WEB_SPELLINGS] [--basic-words BASIC_WORDS]\n"
                 "       IPADIC_FOLDER CHARID_FILE OUT_FOLDER [WORD_COUNTS [PARAMETERS [CLEANUP [KANJIDIC]]]]\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  for (int i = 4; i < argc; ++i) {
    if (std::string_view(argv[i]) == "-") argv[i][0] = '\0';
  }
  try {
    kanakanji::ipadic::CorpusCostParameters parameters;
    kanakanji::ipadic::GeneralCosts generalCosts;
    if (!generalCostsFile.empty()) {
      generalCosts = kanakanji::ipadic::readGeneralCosts(generalCostsFile);
      parameters.generalCosts = &generalCosts;
    }
    if (argc >= 6) {
      double* fields[] = {&parameters.weight, &parameters.perNat, &parameters.unseenPenalty, &parameters.numberPenalty,
                          &parameters.phraseInitialParticle,
                          &parameters.newKatakanaPenalty, &parameters.newCompoundPenalty,
                          &parameters.unseenParticleSplitPenalty, &parameters.generalWeight, &parameters.generalSpread,
                          &parameters.generalAbsentPenalty, &parameters.generalUnseenPenalty,
                          &parameters.generalShrink, &parameters.generalCommonBelow,
                          &parameters.functionWordsExempt, &parameters.functionWordCommonBelow,
                          &parameters.generalCommonConjugated, &parameters.generalCommonConjugatedMargin,
                           &parameters.corpusCountPrior, &parameters.numberCounterPenalty,
                           &parameters.digitSpellingPenalty, &parameters.generalPriorCounts, &parameters.generalCostPerNat,
                           &parameters.countCapRatio, &parameters.countCapMargin, &parameters.generalMixesSeen,
                           &parameters.countCapSlope, &parameters.countCapContexts, &parameters.generalPriorScope,
                           &parameters.unseenFormSplitPenalty, &parameters.phraseInitialDependentNoun,
                           &parameters.commonPlaceNameBelow, &parameters.commonPlaceRivalMargin,
                           &parameters.phraseInitialSuffix, &parameters.phraseFinalParticleShare,
                           &parameters.countCapRivalContextShare, &parameters.phraseInitialSuru,
                           &parameters.phraseInitialAuxiliary, &parameters.phraseInitialTe,
                           &parameters.boundFormEndCharge, &parameters.formFloorMargin, &parameters.formFloorRatio,
                           &parameters.unseenRareFloorCount, &parameters.unseenRareFloorAbove,
                           &parameters.seenLemmaFormPenalty, &parameters.phraseInitialBindingParticle,
                           &parameters.teOnlyVerbShift, &parameters.politeFormEndCharge,
                           &parameters.volitionalStemCharge, &parameters.counterMisreadingShare,
                           &parameters.nounWeight, &parameters.nounWeightFrom};
      readNumberList(argv[5], fields, "bad PARAMETERS");
    }
    // The count cap weighs connection costs too.
    kanakanji::ipadic::Matrix connections = kanakanji::ipadic::readMatrix(std::filesystem::path(argv[1]) / "matrix.def");
    // The blended matrix is both the one written and the one the word costs are weighed with.
    kanakanji::ipadic::ConnectionBlendParameters blend;
    kanakanji::ipadic::ConnectionBlendReport blendReport;
    kanakanji::ipadic::BoundFormReport boundReport;
    kanakanji::ipadic::ConnectionCounts connectionCounts;
    if (!connectionBlend.empty()) {
      double* fields[] = {&blend.weight, &blend.perNat, &blend.countPrior, &blend.unseenPenalty, &blend.minRowCount,
                          &blend.marginal, &blend.groupFields};
      readNumberList(connectionBlend.c_str(), fields, "bad --connection-blend");
    }
    if (!connectionCountsFile.empty()) {
      if (blend.groupFields > 0) {
        blend.columnGroups = kanakanji::ipadic::connectionGroups(
            kanakanji::ipadic::readClassNames(std::filesystem::path(argv[1]) / "left-id.def"),
            static_cast<size_t>(blend.groupFields));
      }
      connectionCounts = kanakanji::ipadic::readConnectionCounts(connectionCountsFile);
      parameters.connectionCounts = &connectionCounts;
      blendReport = kanakanji::ipadic::blendConnectionCounts(connections, connectionCounts, blend);
      kanakanji::ipadic::BoundFormParameters bound;
      if (!boundForms.empty()) {
        double* fields[] = {&bound.penalty, &bound.minShare, &bound.minCount, &bound.maxClasses,
                            &bound.unseenFormPenalty, &bound.formExpectedAtLeast, &bound.conjugationShortfall,
                            &bound.familyPrior};
        readNumberList(boundForms.c_str(), fields, "bad --bound-forms");
      }
      boundReport = kanakanji::ipadic::penaliseBoundFormConnections(
          connections, connectionCounts,
          kanakanji::ipadic::readClassNames(std::filesystem::path(argv[1]) / "right-id.def"), bound);
    }
    kanakanji::ipadic::ConnectionAdjustmentReport pairsAdjusted;
    if (!connectionAdjustmentsFile.empty()) {
      pairsAdjusted = kanakanji::ipadic::applyConnectionAdjustments(
          connections, kanakanji::ipadic::readConnectionAdjustments(connectionAdjustmentsFile));
    }
    parameters.connections = &connections;
    kanakanji::ipadic::CleanupParameters cleanup;
    if (argc >= 7) {
      double drops[2] = {cleanup.dropUnfitSurfaces ? 1.0 : 0.0, cleanup.dropKatakanaFunctionWords ? 1.0 : 0.0};
      double* fields[] = {&drops[0], &drops[1], &cleanup.personNamePenalty, &cleanup.placeNamePenalty,
                          &cleanup.properNounPenalty, &cleanup.rareKanjiPenalty,
                          &cleanup.mixedWritingPenalty, &cleanup.katakanaVariantPenalty,
                          &cleanup.particleHomophonePenalty, &cleanup.katakanaNounVariantPenalty,
                          &cleanup.prefixHomophonePenalty, &cleanup.letterSpellingPenalty,
                          &cleanup.shortKatakanaNamePenalty, &cleanup.shortKatakanaNounPenalty,
                          &cleanup.unseenKatakanaNounPenalty,
                          &cleanup.commonPlaceNamePenalty,
                          &cleanup.unmarkedHomophonePenalty, &cleanup.symbolNameMargin,
                          &cleanup.commonSpellingMargin, &cleanup.defaultCostFormPenalty,
                          &cleanup.literaryFormPenalty, &cleanup.unshownHomophonePenalty, &cleanup.usuallyKanaMargin,
                          &cleanup.contractionCharge, &cleanup.unlistedWebSpellingPenalty,
                          &cleanup.unlistedBasicLemmaPenalty, &cleanup.unlistedEverywherePenalty};
      readNumberList(argv[6], fields, "bad CLEANUP");
      cleanup.dropUnfitSurfaces = drops[0] != 0.0;
      cleanup.dropKatakanaFunctionWords = drops[1] != 0.0;
    }
    if (argc == 8) cleanup.kanjiFile = argv[7];
    std::unordered_set<std::u16string> webSpellings;
    if (!webSpellingsFile.empty()) {
      webSpellings = kanakanji::ipadic::readWebSpellings(webSpellingsFile);
      cleanup.webSpellings = &webSpellings;
    }
    std::unordered_set<std::u16string> basicWords;
    if (!basicWordsFile.empty()) {
      basicWords = kanakanji::ipadic::readBasicWords(basicWordsFile);
      cleanup.basicWords = &basicWords;
    }
    if (!obscureSpellings.empty()) {
      double* fields[] = {&cleanup.obscureSpellingMargin, &cleanup.obscureRarityGap, &cleanup.obscureCountWeight,
                          &cleanup.obscureKanjiPenalty, &cleanup.obscureWrittenAtMost};
      readNumberList(obscureSpellings.c_str(), fields, "bad --obscure-spellings");
    }
    if (!numeralValues.empty()) {
      auto& n = cleanup.numerals;
      double digits = n.largeUnitDigits, sound = n.soundChanges ? 1.0 : 0.0, spelt = n.digitSpellings ? 1.0 : 0.0,
             longest = n.oneKanaLeadLongest;
      double* fields[] = {&n.compositeCost,        &digits,           &n.oneKanaLeadPenalty, &sound,
                          &n.countedPiecePenalty, &n.doubledPenalty, &spelt, &n.shownCounterCount, &n.countedNumeralMargin,
                          &n.particleLedReadingPenalty, &longest, &n.countedReadingKnownPenalty,
                          &n.countedUnitMargin, &n.commonHomophoneMargin, &n.commonHomophoneSeen,
                          &n.unlistedHomophoneSeen, &n.kanjiCountedPenalty};
      readNumberList(numeralValues.c_str(), fields, "bad NUMERALS");
      n.largeUnitDigits = static_cast<int>(digits);
      n.oneKanaLeadLongest = static_cast<int>(longest);
      n.soundChanges = sound != 0.0;
      n.digitSpellings = spelt != 0.0;
    }
    // The corpus's digit and kanji numerals before each counter (costs/counter-digits.tsv).
    std::unordered_map<std::u16string, std::pair<uint64_t, uint64_t>> counterDigits;
    if (!counterDigitsFile.empty()) {
      counterDigits = kanakanji::ipadic::readCounterDigits(counterDigitsFile);
      cleanup.numerals.counterDigits = &counterDigits;
    }
    kanakanji::edict::EdictCostParameters edictParameters;
    if (!edictCosts.empty()) {
      double* fields[] = {&edictParameters.classQuantile, &edictParameters.commonBonus,
                          &edictParameters.uncommonPenalty, &edictParameters.lengthBonus,
                          &edictParameters.commonReadingMargin, &edictParameters.readingMargin,
                          &edictParameters.commonFloorFromCommonOnly, &edictParameters.phraseBonus,
                          &edictParameters.phraseCeiling};
      readNumberList(edictCosts.c_str(), fields, "bad --edict-costs");
    }
    kanakanji::unidic::UnidicCostParameters unidicParameters;
    if (!unidicWordsCosts.empty()) {
      double* fields[] = {&unidicParameters.offset, &unidicParameters.readingMargin};
      readNumberList(unidicWordsCosts.c_str(), fields, "bad --unidic-words-costs");
    }
    // The spellings edict and UniDic give, for the counts' readings (settleUnlistedReadings).
    kanakanji::ipadic::ListedSpellings listedSpellings;
    kanakanji::ipadic::ListedSpellings listedCompounds;  // the same for words of kanji and kana, always
    std::unordered_set<std::u16string> commonSpellings;  // edict's (P), surface TAB reading
    std::unordered_set<std::u16string> shownSpellings;   // the corpus's, surface TAB reading
    std::unordered_set<std::u16string> listedWords;      // edict's and UniDic's, surface TAB reading
    cleanup.numerals.listedWords = &listedWords;
    std::vector<kanakanji::unidic::UnidicWord> unidicWords;
    kanakanji::unidic::UnidicReadReport unidicReport;
    kanakanji::unidic::UnidicAddReport unidicAdded;
    if (!unidicWordsFile.empty()) {
      unidicWords = kanakanji::unidic::readUnidicWords(unidicWordsFile, &unidicReport);
      const auto ids = kanakanji::unidic::readClassIds(argv[1]);
      kanakanji::ipadic::addListedSpellings(unidicWords, ids, listedCompounds);
      for (const auto& w : unidicWords) {
        listedWords.insert(w.surface + u'\t' + w.reading);
        if (settleCountReadings != "1") continue;
        const size_t k = static_cast<size_t>(w.wordClass);
        listedSpellings[w.surface].push_back({w.reading, ids.left[k], ids.right[k]});
      }
      cleanup.addWords = [&unidicWords, &generalCosts, &unidicAdded, ids, unidicParameters](
                             std::vector<kanakanji::DicdataElement>& entries, const std::vector<std::u16string>& classes) {
        unidicAdded = kanakanji::unidic::addUnidicWords(entries, unidicWords, ids, generalCosts, unidicParameters);
        return unidicAdded.added;
      };
      // UniDic's notice travels in the corpus notice (NOTICE-corpus.txt) beside the dictionary.
      cleanup.addedWordsSource = "UniDic";
    }
    std::vector<kanakanji::edict::EdictWord> edictWords;
    kanakanji::edict::EdictSpellings edictSpellings;
    kanakanji::edict::ClassIds edictIds;
    kanakanji::edict::PhraseEndIds phraseEnds;
    size_t phrasesAdded = 0;
    kanakanji::edict::EdictReadReport edictReport;
    if (!edictFile.empty()) {
      edictWords = kanakanji::edict::readEdictWords(edictFile, &edictReport);
      edictIds = kanakanji::edict::readClassIds(argv[1]);
      const auto& ids = edictIds;
      kanakanji::ipadic::addListedSpellings(edictWords, ids, listedCompounds);
      phraseEnds = kanakanji::edict::readPhraseEndIds(argv[1]);
      for (const auto& w : edictWords) {
        const size_t k = static_cast<size_t>(w.wordClass);
        if (settleCountReadings == "1") listedSpellings[w.surface].push_back({w.reading, ids.left[k], ids.right[k]});
        if (w.common) commonSpellings.insert(w.surface + u'\t' + w.reading);
        listedWords.insert(w.surface + u'\t' + w.reading);
      }
      cleanup.commonSpellings = &commonSpellings;
      edictSpellings = kanakanji::edict::readEdictSpellings(edictFile);
      cleanup.spellingVariants = &edictSpellings.variants;
      cleanup.commonKanjiSpellings = &edictSpellings.common;
      cleanup.usuallyKanaNouns = &edictSpellings.usuallyKanaNouns;
      cleanup.numerals.wordSpellings = &edictSpellings.listed;
      parameters.kanaVerbReadings = &edictSpellings.kanaVerbReadings;
      // UniDic's words, when given, come after edict's: they only fill what both other sources lack.
      // The spellings the corpus shows vouch for their reading (commonFloorFromCommonOnly); the
      // import fills them from the counts it reads.
      cleanup.shownSpellings = &shownSpellings;
      cleanup.addWords = [&edictWords, &shownSpellings, ids, edictParameters, unidic = cleanup.addWords](
                             std::vector<kanakanji::DicdataElement>& entries, const std::vector<std::u16string>& classes) {
        const size_t added = kanakanji::edict::addEdictWords(entries, edictWords, ids, edictParameters, &shownSpellings);
        // The manifest counts edict's words; UniDic's are reported below.
        if (unidic) unidic(entries, classes);
        return added;
      };
      cleanup.addedWordsSource = "edict";
      cleanup.addedWordsLicence = "/usr/share/doc/edict/copyright";
    }
    // ENAMDICT's whole names come last: they only fill what every other source lacks.
    std::vector<kanakanji::enamdict::NameWord> enamdictWords;
    kanakanji::enamdict::EnamdictReadReport enamdictReport;
    kanakanji::enamdict::EnamdictAddReport enamdictAdded;
    std::unordered_set<std::u16string> nameSpellings;  // the names added, surface TAB reading
    if (!enamdictFile.empty()) {
      kanakanji::enamdict::EnamdictCostParameters enamdictParameters;
      if (!enamdictCosts.empty()) {
        auto& p = enamdictParameters;
        double* fields[] = {&p.kinds[0], &p.kinds[1], &p.kinds[2], &p.kinds[3], &p.kinds[4], &p.shortestReading,
                            &p.classQuantile, &p.offset, &p.readingMargin, &p.particleSplitPenalty, &p.knownNameBonus,
                            &p.katakanaShortestReading};
        readNumberList(enamdictCosts.c_str(), fields, "bad --enamdict-costs");
      }
      enamdictWords = kanakanji::enamdict::readEnamdictWords(enamdictFile, &enamdictReport);
      const auto ids = kanakanji::enamdict::readClassIds(argv[1]);
      cleanup.nameSpellings = &nameSpellings;
      cleanup.addWords = [&enamdictWords, &enamdictAdded, &nameSpellings, ids, enamdictParameters, before = cleanup.addWords](
                             std::vector<kanakanji::DicdataElement>& entries, const std::vector<std::u16string>& classes) {
        const size_t added = before ? before(entries, classes) : 0;
        const size_t from = entries.size();
        enamdictAdded = kanakanji::enamdict::addEnamdictWords(entries, enamdictWords, ids, enamdictParameters);
        for (size_t i = from; i < entries.size(); ++i) nameSpellings.insert(entries[i].word + u'\t' + entries[i].ruby);
        // The manifest counts the first source's words; ENAMDICT's are reported below.
        return before ? added : enamdictAdded.added;
      };
      if (cleanup.addedWordsSource.empty()) {
        cleanup.addedWordsSource = "enamdict";
        cleanup.addedWordsLicence = "/usr/share/doc/enamdict/copyright";
      } else {
        cleanup.moreLicences.emplace_back("enamdict", "/usr/share/doc/enamdict/copyright");
        cleanup.moreSources.emplace_back("enamdict", &enamdictAdded.added);
      }
    }
    std::unordered_map<std::u16string, int> meaningClasses;
    if (meaningClassesFile.empty() != meaningPairsFile.empty()) {
      throw std::runtime_error("--meaning-classes and --meaning-pairs go together");
    }
    if (!meaningClassesFile.empty()) {
      kanakanji::meaning::MatrixParameters values;
      double* fields[] = {&values.scale, &values.clip, &values.prior, &values.minExpected, &values.negativeShare,
                          &values.offset};
      readNumberList(meaningValues.c_str(), fields, "bad --meaning-matrix");
      meaningClasses = kanakanji::meaning::readMeaningClasses(meaningClassesFile);
      cleanup.meaningClasses = &meaningClasses;
      cleanup.meaningMatrix =
          kanakanji::meaning::meaningMatrix(kanakanji::meaning::readClassPairs(meaningPairsFile), values);
    }
    kanakanji::ipadic::CostAdjustments adjustments;
    kanakanji::ipadic::CostAdjustmentReport adjusted;
    if (!costAdjustmentsFile.empty()) adjustments = kanakanji::ipadic::readCostAdjustments(costAdjustmentsFile);
    if (!costAdjustmentsFile.empty() || !entryListFile.empty() || !edictFile.empty()) {
      cleanup.adjustCosts = [&](std::vector<kanakanji::DicdataElement>& entries) {
        adjusted = kanakanji::ipadic::applyCostAdjustments(entries, adjustments);
        // edict's set phrases last: they are priced from their pieces' final costs and the
        // connections the dictionary is written with.
        if (!edictFile.empty()) {
          phrasesAdded = kanakanji::edict::addEdictPhrases(entries, edictWords, edictIds, edictParameters, &phraseEnds,
                                                           &connections);
        }
        if (entryListFile.empty()) return;
        std::FILE* out = std::fopen(entryListFile.c_str(), "w");
        if (!out) throw std::runtime_error("cannot write " + entryListFile);
        for (const auto& e : entries) {
          std::fprintf(out, "%s\t%s\t%d\t%d\t%.0f\n", kanakanji::toUtf8(e.word).c_str(),
                       kanakanji::toUtf8(e.ruby).c_str(), e.lcid, e.rcid, kanakanji::ipadic::costOf(e));
        }
        if (std::fclose(out) != 0) throw std::runtime_error("cannot write " + entryListFile);
      };
    }
    if (!listedSpellings.empty()) parameters.listedSpellings = &listedSpellings;
    if (!listedCompounds.empty()) parameters.listedCompounds = &listedCompounds;
    const auto report = kanakanji::ipadic::buildSystemDictionary(argv[1], argv[2], argv[3], argc >= 5 ? argv[4] : "",
                                                                 parameters, cleanup);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("dictbuilder: %zu entries in %zu tries, %zu connection rows (%zu lines, %zu duplicates folded, "
                "%zu readings outside the character table; %zu costs from corpus counts, %zu penalised, %zu added, %zu numerals penalised, %zu phrase-initial particles, %zu dependent nouns, %zu suffixes, %zu forms of する, %zu of ます, たい, です and て, %zu final particles' right ids, %zu right ids of forms charged for ending a phrase, %zu dependent verbs of a 連用形 shifted, %zu volitional stems charged; left out %zu unfit surfaces, %zu katakana function words; %zu penalised by class, %zu for a rare kanji, %zu written partly in kana, %zu katakana spellings, %zu one-kanji nouns read as a particle) in %.1f s\n",
                report.entries, report.tries, report.connectionRows, report.csvLines, report.duplicates,
                report.unmappedReadings, report.corpusSeen, report.corpusPenalised, report.corpusAdded, report.numbersPenalised,
                report.phraseInitialParticles, report.phraseInitialDependentNouns, report.phraseInitialSuffixes, report.phraseInitialSuruForms, report.phraseInitialAuxiliaries, report.phraseFinalParticleRows, report.boundFormEndRows, report.joiningVerbsShifted, report.volitionalStems, report.unfitSurfaces, report.katakanaFunctionWords, report.classPenalised,
                report.rareKanjiPenalised, report.mixedWritingPenalised, report.katakanaVariantsPenalised,
                report.particleHomophonesPenalised, seconds);
    if (!connectionCountsFile.empty()) {
      std::printf("dictbuilder: connections: %zu rows the corpus shows, %zu pairs blended, %zu unseen pairs penalised\n",
                  blendReport.rows, blendReport.blended, blendReport.penalised);
      std::printf("dictbuilder: %zu bound conjugated forms, %zu of their connections penalised, %zu euphonic joins drawn toward the form's; %zu pairs of a form and a class never shown, %zu connections penalised\n",
                  boundReport.forms, boundReport.penalised, boundReport.familyJoins, boundReport.unseenPairs, boundReport.unseenPenalised);
    }
    if (!webSpellingsFile.empty()) {
      std::printf("dictbuilder: %zu spellings web text does not write raised, of %zu it writes\n",
                  report.unlistedWebSpellingsPenalised, webSpellings.size());
    }
    if (!basicWordsFile.empty()) {
      std::printf("dictbuilder: %zu verb and adjective forms whose lemma the basic vocabulary spells otherwise raised, of %zu lemmas\n",
                  report.unlistedBasicLemmasPenalised, basicWords.size());
    }
    if (!obscureSpellings.empty()) {
      std::printf("dictbuilder: %zu obscure spellings raised above their most written rival or for a kanji outside the grades\n",
                  report.obscureSpellingsPenalised);
    }
    std::printf("dictbuilder: %zu common nouns and verb and adjective forms at ipadic's default cost penalised, %zu homophones of a common word penalised, %zu literary adjective forms the corpus never shows penalised, %zu nouns usually written in kana raised above their kana spelling, %zu forms of a variant spelling raised above the common one, %zu numeral-and-counter words above a common homophone, %zu counted words spelt in digits first\n",
                report.defaultCostEntriesPenalised, report.unmarkedHomophonesPenalised, report.literaryFormsPenalised,
                report.usuallyKanaFloored, report.commonSpellingsFloored,
                report.countedWordsFloored, report.digitCountedWords);
    if (parameters.listedSpellings) {
      std::printf("dictbuilder: counts of unlisted readings: %zu moved to the one listed reading, %zu dropped\n",
                  report.countReadingsMoved, report.countReadingsDropped);
    }
    if (argc >= 5 && *argv[4]) {
      std::printf("dictbuilder: %zu one-kanji nouns' counts taken mostly for a counter's; %zu split with the reading "
                  "UniDic gives; %zu kana verbs counted as their dependent twins\n",
                  report.counterMisreadingsDiscounted, report.oneKanjiReadingsSplit, report.kanaVerbsBorrowed);
    }
    if (!edictFile.empty()) {
      std::printf("dictbuilder: edict: %zu lines, %zu words (%zu undecodable, %zu malformed, %zu other classes, "
                  "%zu obscure, %zu usually kana, %zu other spellings, %zu variant phrases, %zu duplicates; %zu phrases), "
                  "%zu added, %zu phrases added\n",
                  edictReport.lines, edictReport.words, edictReport.undecodable, edictReport.skipped[1],
                  edictReport.skipped[2], edictReport.skipped[3], edictReport.skipped[4], edictReport.skipped[5],
                  edictReport.skipped[6], edictReport.duplicates, edictReport.phrases, report.wordsAdded, phrasesAdded);
    }
    if (!enamdictFile.empty()) {
      std::printf("dictbuilder: enamdict: %zu lines, %zu names (%zu undecodable, %zu malformed, %zu other kinds, "
                  "%zu places without a suffix, %zu other spellings, %zu duplicates), %zu added (%zu raised to their "
                  "reading's floor, %zu read as a word and a particle); left out %zu known (%zu of them companies or organisations made cheaper), %zu short readings, %zu of kinds turned off\n",
                  enamdictReport.lines, enamdictReport.words, enamdictReport.undecodable, enamdictReport.skipped[1],
                  enamdictReport.skipped[2], enamdictReport.skipped[3], enamdictReport.skipped[4],
                  enamdictReport.duplicates, enamdictAdded.added, enamdictAdded.floored, enamdictAdded.particleSplits,
                  enamdictAdded.known, enamdictAdded.preferred, enamdictAdded.short_, enamdictAdded.kindOff);
      const auto& byKind = enamdictAdded.addedByKind;
      std::printf("dictbuilder: enamdict names added by kind: people %zu, companies %zu, organisations %zu, stations %zu, places %zu\n",
                  byKind[0], byKind[1], byKind[2], byKind[3], byKind[4]);
    }
    if (!costAdjustmentsFile.empty()) {
      std::printf("dictbuilder: cost adjustments: %zu applied, %zu naming no entry ignored\n", adjusted.applied,
                  adjusted.unknown);
    }
    if (!connectionAdjustmentsFile.empty()) {
      std::printf("dictbuilder: connection adjustments: %zu pairs moved (%zu held at the 16-bit limit)\n",
                  pairsAdjusted.applied, pairsAdjusted.saturated);
    }
    if (!unidicWordsFile.empty()) {
      std::printf("dictbuilder: UniDic: %zu words (%zu malformed lines), %zu added (%zu raised to their reading's floor); "
                  "left out %zu known, %zu katakana words' readings, %zu unfit, %zu of classes without a cost scale\n",
                  unidicReport.words, unidicReport.malformed, unidicAdded.added, unidicAdded.floored, unidicAdded.known,
                  unidicAdded.loanwords, unidicAdded.unfit, unidicAdded.unmapped);
      std::string byClass;
      for (size_t k = 0; k < kanakanji::unidic::kWordClassCount; ++k) {
        const auto features = kanakanji::unidic::ipadicFeatures(static_cast<kanakanji::unidic::WordClass>(k));
        const std::string name = kanakanji::toUtf8(features.substr(0, features.find(u",*")));
        byClass += (k ? ", " : "") + name + " " + std::to_string(unidicAdded.addedByClass[k]);
      }
      std::printf("dictbuilder: UniDic words added by class: %s\n", byClass.c_str());
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dictbuilder: %s\n", e.what());
    return 1;
  }
}
