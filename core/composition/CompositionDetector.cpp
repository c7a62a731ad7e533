/*
 * Holds the tables and the word-level tests by which typed letters are judged to be English or
 * romaji for Japanese. The tables come from LoadTables or FromLists, and the tests combine them
 * with optional hooks such as Memory and SpellChecker, which may be unset. TypeInto turns typed
 * text into units, each pairing kana with the raw letters. Prepare then indexes a unit list, and
 * RawView, KanaView and CanBeEnglishSpan rely on that index, so it must have run on the current
 * units first. With Incremental set, answers and index entries are reused between calls.
 */
#include "core/composition/CompositionDetector.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>

#include "core/composition/AiDevVocabulary.h"
#include "core/composition/BuiltInWordChecker.h"
#include "core/composition/CompositionText.h"
#include "core/composition/Contribution.h"
#include "core/composition/DictionarySource.h"
#include "core/session/Log.h"
#include "core/support/Regex.h"
#include "core/support/Unicode.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

bool IsAllAscii(std::u16string_view s) {
  for (char16_t c : s)
    if (c >= 0x80) return false;
  return true;
}
std::u16string Lower(std::u16string_view s) { return IsAllAscii(s) ? AsciiLower(s) : ToLowerInvariant(s); }

U16Set MakeSet(std::initializer_list<const char16_t*> items) {
  U16Set set;
  for (const char16_t* s : items) set.emplace(s);
  return set;
}

// Reads a packaged list for a lazily built table; a missing list leaves the table empty
// rather than failing every key press.
std::u16string PackagedText(std::string_view name) {
  try {
    return DictionarySource::ReadEmbedded(name);
  } catch (const std::exception& e) {
    Log::Warn(std::string("CompositionDetector: ") + e.what());
    return {};
  }
}

}  // namespace

// Missing proper nouns become an empty table, so later code uses proper_ without a null check.
CompositionDetector::CompositionDetector(std::shared_ptr<RomajiDetector> romaji,
                                         std::unique_ptr<DictionaryDetector> japanese,
                                         std::unique_ptr<EnglishDetector> english, std::unique_ptr<TypoDetector> typo,
                                         std::unique_ptr<ProperNouns> proper, std::unique_ptr<KanaDetector> kana)
    : romaji_(std::move(romaji)),
      japanese_(std::move(japanese)),
      english_(std::move(english)),
      typo_(std::move(typo)),
      proper_(proper ? std::shared_ptr<const ProperNouns>(std::move(proper)) : std::make_shared<const ProperNouns>()),
      kana_(std::move(kana)) {
  // Reads japanese_, the member, because the parameter has been moved from. The Japanese detector
  // must therefore be present whenever no typo detector is passed.
  if (!typo_) typo_ = std::make_shared<const TypoDetector>(japanese_->Words());
}

CompositionDetector::~CompositionDetector() = default;

// The tables are held by shared pointers, so copies of one Tables value let several detectors use
// the same word lists without loading them again.
CompositionDetector::CompositionDetector(Tables tables)
    : romaji_(std::move(tables.Romaji)),
      japanese_(std::move(tables.Japanese)),
      english_(std::move(tables.English)),
      typo_(std::move(tables.Typo)),
      proper_(tables.Proper ? std::move(tables.Proper) : std::make_shared<const ProperNouns>()),
      kana_(std::move(tables.Kana)) {
  if (!typo_) typo_ = std::make_shared<const TypoDetector>(japanese_->Words());
}

// The romaji table comes first because the Japanese and kana detectors are built with it, and the
// proper nouns come before the English detector because their words join its list.
CompositionDetector::Tables CompositionDetector::LoadTables(
    const std::optional<std::filesystem::path>& userDictionaryDirectory) {
  Tables t;
  t.Romaji = std::make_shared<RomajiDetector>(RomajiDetector::LoadCustomTable(userDictionaryDirectory));
  std::vector<std::u16string> japaneseWords = DictionarySource::Load("japanese.txt", userDictionaryDirectory).ToVector();
  auto japanese = std::make_shared<const DictionaryDetector>(japaneseWords, *t.Romaji);
  auto proper = std::make_shared<const ProperNouns>(ProperNouns::Load(userDictionaryDirectory));
  std::vector<std::u16string> englishWords = DictionarySource::Load("english.txt", userDictionaryDirectory).ToVector();
  for (const auto& w : proper->LowercaseWords()) englishWords.push_back(w);
  // This adds the plain and strong words. Commands, phrases and hyphenated words are not part of
  // Words() and stay out of the English list.
  for (const auto& w : AiDevVocabulary::Shared().Words()) englishWords.push_back(w);
  t.English = std::make_shared<const EnglishDetector>(englishWords);
  t.Typo = std::make_shared<const TypoDetector>(japanese->Words());
  t.Kana = std::make_shared<const KanaDetector>(japaneseWords, *t.Romaji);
  // Moved last: the typo detector above still reads japanese->Words(), and the English list reads
  // the proper nouns.
  t.Japanese = std::move(japanese);
  t.Proper = std::move(proper);
  return t;
}

std::unique_ptr<CompositionDetector> CompositionDetector::CreateDefault(
    const std::optional<std::filesystem::path>& userDictionaryDirectory) {
  return std::make_unique<CompositionDetector>(LoadTables(userDictionaryDirectory));
}

// Builds a detector from the given lists alone: the default romaji table, no dictionary files and
// no AI vocabulary words in the English list. The null typo detector makes the constructor derive
// one from the Japanese words.
std::unique_ptr<CompositionDetector> CompositionDetector::FromLists(const std::vector<std::u16string>& japaneseWords,
                                                                    const std::vector<std::u16string>& englishWords,
                                                                    std::u16string_view properNounsText) {
  auto romaji = std::make_shared<RomajiDetector>();
  auto japanese = std::make_unique<DictionaryDetector>(japaneseWords, *romaji);
  auto proper = std::make_unique<ProperNouns>();
  proper->AddText(properNounsText);
  std::vector<std::u16string> english = englishWords;
  for (const auto& w : proper->LowercaseWords()) english.push_back(w);
  auto englishDetector = std::make_unique<EnglishDetector>(english);
  auto kana = std::make_unique<KanaDetector>(japaneseWords, *romaji);
  return std::make_unique<CompositionDetector>(std::move(romaji), std::move(japanese), std::move(englishDetector),
                                               nullptr, std::move(proper), std::move(kana));
}

const U16Set& CompositionDetector::FileExtensions() {
  static const U16Set set = MakeSet(
      {u"a",    u"ace", u"ada", u"ado",  u"ann", u"ape",  u"ase",  u"dae",  u"di",   u"do",  u"fifo", u"fon",
       u"geo",  u"go",  u"ifo", u"ii",   u"ini", u"ino",  u"ipa",  u"iso",  u"jade", u"ko",  u"ma",   u"metadata",
       u"midi", u"mime", u"mo", u"mobi", u"o",   u"oga",  u"ora",  u"oso",  u"otio", u"po",  u"pyo",  u"ra",
       u"re",   u"rego", u"rei", u"resi", u"ru", u"sami", u"so",   u"suo",  u"tese", u"ufo", u"vue"});
  return set;
}

const U16Set& CompositionDetector::DomainSuffixes() {
  static const U16Set set = MakeSet({u"ai",  u"app", u"au", u"biz", u"ca", u"cn",  u"co",   u"com", u"de",
                                     u"dev", u"edu", u"eu", u"fr",  u"gg", u"gov", u"info", u"in",  u"io",
                                     u"jp",  u"kr",  u"me", u"net", u"org", u"uk", u"us",   u"xyz"});
  return set;
}

const U16Set& CompositionDetector::KnownNumeronyms() {
  static const U16Set set = MakeSet({u"a11y", u"a16z", u"c14n", u"e2e", u"g11n", u"i18n", u"k8s", u"l10n", u"m17n",
                                     u"n8n", u"o11y", u"p13n", u"s11n", u"t9n", u"v12n"});
  return set;
}

// These are beginnings, matched with starts_with, so "しま" covers both します and しました.
const std::vector<std::u16string>& CompositionDetector::SuruForms() {
  static const std::vector<std::u16string> forms = {u"する", u"すれ", u"した", u"して", u"しま", u"しな", u"しよ",
                                                    u"しと", u"しちゃ", u"しろ", u"され", u"させ", u"せず"};
  return forms;
}

// First parts that make a hyphenated word out of any known English word after them; see
// IsHyphenatedEnglishWord.
const U16Set& CompositionDetector::HyphenPrefixes() {
  static const U16Set set = MakeSet({u"e", u"x", u"re", u"co", u"ex", u"non", u"anti", u"semi", u"multi", u"pre",
                                     u"sub", u"post", u"mid", u"self", u"well"});
  return set;
}

const U16Set& CompositionDetector::HyphenatedWords() {
  static const U16Set set =
      MakeSet({u"co-op",    u"re-do",   u"x-ray",      u"blu-ray", u"t-shirt",  u"wi-fi",     u"hi-fi",
               u"lo-fi",    u"sci-fi",  u"e-book",     u"e-sports", u"k-pop",   u"j-pop",     u"j-rock",
               u"j-core",   u"p-hub",   u"talk-admin", u"r-18",    u"sub-6",    u"gpt-6.7",   u"a-z",
               u"u-turn",   u"check-in", u"log-in",    u"sign-in", u"add-on",   u"plug-in",   u"built-in",
               u"follow-up", u"set-up", u"pop-up",     u"drop-down"});
  return set;
}

const U16Set& CompositionDetector::NumericHyphenatedWords() {
  static const U16Set set = MakeSet({u"r-18", u"sub-6", u"gpt-6.7"});
  return set;
}

const std::vector<std::u16string>& CompositionDetector::Particles() {
  static const std::vector<std::u16string> particles = {u"kara", u"made", u"yori", u"ga", u"wo", u"ni", u"de",
                                                        u"no",   u"to",   u"mo",   u"ha", u"wa", u"ya"};
  return particles;
}

const U16Set& CompositionDetector::PromptWords() {
  static const U16Set set = MakeSet({u"haiku", u"sudo"});
  return set;
}

const U16Set& CompositionDetector::PromptJapanese() {
  static const U16Set set = MakeSet({u"hahaha", u"shake"});
  return set;
}

namespace {
// A packaged word list; a list that cannot be read is logged and left empty, so detection
// goes on with the lists it has.
WordList PackagedWordList(const char* name, void (*more)(WordList&) = nullptr) {
  // Declared outside the try block, so if `more` throws, the words already read from the packaged
  // list are still returned.
  WordList words;
  try {
    DictionarySource::Load(name, std::nullopt).ForEach([&](std::u16string&& w) { words.Add(w); });
    if (more) more(words);
  } catch (const std::exception& e) {
    Log::Warn(std::string("CompositionDetector: ") + e.what());
  }
  return words;
}
}  // namespace

// The strong AI words are added to the packaged list during the one initialization, which the
// language runs once even when several threads arrive together.
const WordList& CompositionDetector::ReadableEnglish() {
  static const WordList list = PackagedWordList("english-readable.txt", [](WordList& words) {
    for (const auto& w : AiDevVocabulary::Shared().StrongWords()) words.Add(w);
  });
  return list;
}

const WordList& CompositionDetector::RareEnglish() {
  static const WordList list = PackagedWordList("english-words-rare.txt");
  return list;
}

// Collects the space-separated words of the sections whose "# ---" header contains 日本語由来. Such a
// section ends at a blank line or at the next "# ---" header without that text; other "#" lines
// inside it are skipped and leave it open.
U16Set CompositionDetector::ParseJapaneseOriginWords(std::u16string_view text) {
  U16Set set;
  bool open = false;
  ForEachLine(text, [&](std::u16string_view line) {
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    if (line.size() >= 5 && line.starts_with(u"# ---")) {
      open = line.find(u"日本語由来") != std::u16string_view::npos;
      return;
    }
    if (!open || line.starts_with(u"#")) return;
    if (TrimWhiteSpace(line).empty()) {
      open = false;
      return;
    }
    size_t i = 0;
    while (i < line.size()) {
      size_t sp = line.find(u' ', i);
      if (sp == std::u16string_view::npos) sp = line.size();
      std::u16string_view entry = TrimWhiteSpace(line.substr(i, sp - i));
      if (!entry.empty()) set.emplace(entry);
      i = sp + 1;
    }
  });
  return set;
}

const U16Set& CompositionDetector::JapaneseOriginWords() {
  static const U16Set set = ParseJapaneseOriginWords(PackagedText("english.txt"));
  return set;
}

const U16Set& CompositionDetector::Readings() {
  static const U16Set set = [] {
    U16Set readings;
    const std::u16string text = PackagedText("readings.txt");
    ForEachLine(text, [&](std::u16string_view line) {
      const size_t tab = line.find(u'\t');
      const std::u16string_view reading = TrimWhiteSpace(tab == std::u16string_view::npos ? line : line.substr(0, tab));
      // Readings under three characters are dropped, which matches ContainsJapaneseReading: it
      // tries no slice shorter than three.
      if (reading.size() >= 3 && !reading.starts_with(u"#")) readings.emplace(reading);
    });
    return readings;
  }();
  return set;
}

// Accepts a plain decimal number and gives the fallback for anything else. Commas are removed
// wherever they stand, so "1,000" is 1000 and "1,5" is 15.
double CompositionDetector::ParseWeight(const char* text, double fallback) {
  if (text == nullptr) return fallback;
  std::string s;
  for (const char* p = text; *p; ++p)
    if (*p != ',') s.push_back(*p);  // thousands separators
  size_t b = s.find_first_not_of(" \t\r\n\f\v");
  if (b == std::string::npos) return fallback;
  size_t e = s.find_last_not_of(" \t\r\n\f\v");
  s = s.substr(b, e - b + 1);
  // Only the plain forms: sign, digits, one decimal point, exponent.
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  // Counts the digits on both sides of the point together, so ".5" and "5." pass while "." and "-"
  // give the fallback.
  size_t digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  if (digits == 0) return fallback;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    // An exponent needs digits of its own: "1e" and "1e+" give the fallback instead of being read
    // as 1.
    size_t exp = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++exp;
    if (exp == 0) return fallback;
  }
  // Everything must have been consumed, so "2.0x", "0x10" and "nan" give the fallback although
  // strtod could read something from each.
  if (i != s.size()) return fallback;
  // strtod in the "C" locale reading of these forms: the process locale is never changed by the core.
  double v = std::strtod(s.c_str(), nullptr);
  // A well-formed number can still overflow: "1e999" becomes infinity and gives the fallback.
  return std::isfinite(v) ? v : fallback;
}

// The name is appended to a fixed prefix, so "EXP" reads the environment variable
// VASTREL_SCORED_EXP.
double CompositionDetector::Weight(const char* name, double fallback) {
  std::string key = std::string("VASTREL_SCORED_") + name;
  return ParseWeight(std::getenv(key.c_str()), fallback);
}

// The environment is read on the first call and the result kept, so a variable changed later in
// the process has no effect.
const ScoredWeights& CompositionDetector::Weights() {
  static const ScoredWeights weights = [] {
    ScoredWeights w;
    w.UnknownCharScore = Weight("UNKNOWN", 0.5);
    w.LengthExponent = Weight("EXP", 2.0);
    w.AdjacentPenalty = Weight("ADJ", 4.0);
    w.UnreadablePenalty = Weight("UNREADABLE", 1.0);
    return w;
  }();
  return weights;
}

// Exactly "1" switches it on; "true", "01" and an unset variable all leave it off.
bool CompositionDetector::IsScoredSwitchOn(const char* value) {
  return value != nullptr && std::strcmp(value, "1") == 0;
}

// The environment variable is read once and, when on, wins without asking the callback. Otherwise
// the callback is asked on each call, so its answer may change while the process runs.
bool CompositionDetector::ScoredSegmentation() const {
  static const bool fromEnvironment = IsScoredSwitchOn(std::getenv("VASTREL_SCORED"));
  return fromEnvironment || (UseScoredSegmentation && UseScoredSegmentation());
}

bool CompositionDetector::FragmentValid(std::u16string_view lower) const { return Fragment(lower)->IsValid; }
// Complete means valid with no letters left over at the end that still wait for a vowel or a
// second letter.
bool CompositionDetector::FragmentComplete(std::u16string_view lower) const {
  auto a = Fragment(lower);
  return a->IsValid && a->Partial.empty();
}
// A single "n" left over counts as finished, since TypeInto reads it as ん once the text ends
// there. A leftover such as "k" does not.
bool CompositionDetector::FragmentUpToN(std::u16string_view lower) const {
  auto a = Fragment(lower);
  return a->IsValid && (a->Partial.empty() || a->Partial == u"n");
}
bool CompositionDetector::WordValid(std::u16string_view lower) const { return Word(lower)->IsValid; }
bool CompositionDetector::WordComplete(std::u16string_view lower) const {
  auto a = Word(lower);
  return a->IsValid && a->Partial.empty();
}
bool CompositionDetector::WordUpToN(std::u16string_view lower) const {
  auto a = Word(lower);
  return a->IsValid && (a->Partial.empty() || a->Partial == u"n");
}

// Three answers: learned as English, learned as not English, or nothing known. The callers differ
// in what a "no" means: IsKnownEnglishWord obeys it, while IsDictionaryEnglishWord and
// IsKnownCapitalizedWord ignore it and go on to the lists.
std::optional<bool> CompositionDetector::Learned(std::u16string_view lower) const {
  if (!Memory) return std::nullopt;
  return Memory(lower);
}

// A learned answer decides first, in either direction, then the lists. The spell checker and the
// readable list are asked from four letters on, so a three-letter word needs a learned "yes", the
// English list or the proper nouns.
bool CompositionDetector::IsKnownEnglishWord(std::u16string_view word) const {
  auto known = [this](std::u16string_view lower) {
    if (lower.size() < 3) return false;
    if (auto v = Learned(lower)) return *v;
    if (InEnglishList(lower) || proper_->Contains(lower)) return true;
    if (lower.size() >= 4 && (IsSpellWord(lower) || ReadableEnglish().ContainsWord(lower))) return true;
    return IsPediaWord(lower);
  };
  // Most words asked are slices of small letters already: those are asked without a copy.
  if (AllLowerAscii(word)) return known(word);
  const std::u16string lower = Lower(word);
  // Words with digits, accents or other characters outside a-z are never known here, whatever the
  // lists hold.
  return AllLowerAscii(lower) && known(lower);
}

// Narrower than IsKnownEnglishWord: the readable list and the "pedia" rule are left out. A learned
// "yes" is enough, but a learned "no" does not stop the look-ups after it.
bool CompositionDetector::IsDictionaryEnglishWord(std::u16string_view word) const {
  std::u16string lower = Lower(word);
  if (lower.size() < 3 || !AllLowerAscii(lower)) return false;
  if (auto v = Learned(lower); v && *v) return true;
  if (InEnglishList(lower) || proper_->Contains(lower)) return true;
  return lower.size() >= 4 && IsSpellWord(lower);
}

// Works from two letters on and leaves the spell checker out. The argument must already be in
// lower case, as nothing is converted here.
bool CompositionDetector::IsListedEnglishWord(std::u16string_view lower) const {
  if (lower.size() < 2) return false;
  if (auto v = Learned(lower)) return *v;
  return InEnglishList(lower) || proper_->Contains(lower);
}

// Answers through a cache when the checker says its answers are worth keeping and Incremental is
// on. Otherwise the checker is asked each time.
bool CompositionDetector::IsSpellWord(std::u16string_view lower) const {
  if (!SpellChecker || lower.size() > LongestWord || !SpellChecker->IsAvailable()) return false;
  if (!Incremental || !SpellChecker->AnswersWorthKeeping()) return AskSpellChecker(lower);
  KeptSpellAnswers& kept = keptSpellAnswers_;
  if (const uint64_t generation = SpellChecker->AnswerGeneration();
      kept.Checker != SpellChecker.get() || kept.Generation != generation) {
    // Kept answers belong to one checker in one generation. Without this reset, words answered
    // before the checker was replaced or its generation moved on would keep their old result.
    kept.Answers.clear();
    kept.Checker = SpellChecker.get();
    kept.Generation = generation;
  }
  // A bound for a session that never changes checker: a long composition asks a few thousand
  // distinct words.
  constexpr size_t kLimit = 1 << 14;
  // Clearing comes before the insertion, since `answer` points to the entry and would dangle if
  // the table were emptied after it.
  if (kept.Answers.size() >= kLimit) kept.Answers.clear();
  // One look-up for a word asked before and for a new one (asking the host adds nothing).
  const auto [answer, added] = kept.Answers.Emplace(lower, false);
  // The inserted false is a placeholder, replaced here for a new word. For a word asked before,
  // the kept answer is returned without calling the checker.
  if (added) *answer = AskSpellChecker(lower);
  return *answer;
}

// A word the checker can correct counts as well, so a misspelt English word passes as English
// wherever the checker offers a correction.
bool CompositionDetector::AskSpellChecker(std::u16string_view lower) const {
  return SpellChecker->IsWord(lower) || SpellChecker->AutoCorrection(lower).has_value();
}

// Accepts "pedia" itself or at least three letters before it: "wikipedia" has nine letters and
// passes, while "expedia" has seven and does not.
bool CompositionDetector::IsPediaWord(std::u16string_view lower) {
  return lower.ends_with(u"pedia") && (lower.size() == 5 || lower.size() >= 8);
}

// Has no minimum length and no spell checker, so even a one-letter word passes if it is listed or
// learned as English.
bool CompositionDetector::IsKnownCapitalizedWord(std::u16string_view word) const {
  std::u16string lower = Lower(word);
  if (auto v = Learned(lower); v && *v) return true;
  return InEnglishList(lower) || proper_->Contains(lower);
}

// Five letters or more, known as English, and not readable as a Japanese word. A word valid in
// both languages gives false.
bool CompositionDetector::IsLongEnglishWord(std::u16string_view raw) const {
  if (raw.size() < 5 || !AllAsciiLetters(raw)) return false;
  std::u16string lower = AsciiLower(raw);
  return (InEnglishList(lower) || proper_->Contains(lower) || IsSpellWord(lower)) && !WordValid(lower);
}

// Finds words of four letters or more that no list needs to know, by showing that they are not
// Japanese: neither valid romaji nor close to it.
bool CompositionDetector::IsUnknownEnglishWord(std::u16string_view raw) const {
  if (raw.size() < 4 || !AllAsciiLetters(raw)) return false;
  std::u16string lower = AsciiLower(raw);
  if (WordValid(lower) || FragmentValid(lower)) return false;
  auto a = Word(lower);
  size_t s = a->ReadLength();
  if (s >= 3) return false;
  // Skips the one letter where the reading stopped and tests the rest, as a single slip inside
  // romaji leaves a readable tail. With s = 1 and six letters, the last four are tried; if they
  // read, the word is more likely mistyped Japanese.
  if (lower.size() >= s + 1 + 3 && FragmentValid(std::u16string_view(lower).substr(s + 1))) return false;
  return !NearJapaneseWord(lower);
}

bool CompositionDetector::NearJapaneseWord(const std::u16string& lower) const {
  // The whole grows a letter a key: once its letters are near no word, no longer whole that
  // starts with them is, so the walk over the words is not done again.
  if (Incremental && !typoNoneNear_.empty() && lower.starts_with(typoNoneNear_)) return false;
  std::vector<Contribution> found;
  // The letters are remembered only when the evaluation returns true and Incremental is on. The
  // answer itself depends on `found` alone.
  if (typo_->EvaluateFindsNone(lower, found) && Incremental) typoNoneNear_ = lower;
  return !found.empty();
}

// True for a listed English word that can also be read as romaji, apart from a final "n". Proper
// nouns are excluded, and a capital letter anywhere gives false.
bool CompositionDetector::IsAmbiguousWord(std::u16string_view raw) const {
  if (raw.empty() || !AllLowerAscii(raw)) return false;
  return InEnglishList(raw) && !proper_->Contains(raw) && WordUpToN(raw);
}

// A capital first letter or a proper noun settles it at once; otherwise the answer turns on
// whether the letters read as romaji.
bool CompositionDetector::IsDefinitelyEnglish(std::u16string_view raw) const {
  if (raw.empty() || !AllAsciiLetters(raw)) return false;
  if (IsAsciiUpper(raw[0])) return true;
  std::u16string lower = AsciiLower(raw);
  if (proper_->Contains(lower)) return true;
  auto a = Word(lower);
  // Letters that read as Japanese need two things: an English look-up that succeeds, and leftover
  // letters other than a lone "n", which could still be ん.
  if (a->IsValid)
    return (InEnglishList(lower) || IsSpellWord(lower)) && !a->Partial.empty() && a->Partial != u"n";
  // Letters that do not read as romaji pass as the beginning of a listed word. From four letters
  // on they pass even if no list knows them.
  return InEnglishList(lower) || english_->IsPrefix(lower) || lower.size() >= 4;
}

// A particle right after Japanese text, or after a term no English sentence is made of (an
// identifier, a code, an acronym: "to_fp no", "E12 ga", "RGB to"), joins that term to the
// Japanese around it; the English word typed next ("fdopen") names another thing and says
// nothing about the particle's language.
bool CompositionDetector::KeepsParticleBeforeEnglish(std::u16string_view particle, std::u16string_view before) {
  if (std::find(Particles().begin(), Particles().end(), particle) == Particles().end()) return false;
  while (!before.empty() && before.back() == u' ') before.remove_suffix(1);
  if (before.empty()) return false;
  // A character outside ASCII just before the particle is taken as Japanese text, so the particle
  // stays with it.
  if (before.back() >= 0x80) return true;
  const size_t space = before.find_last_of(u' ');
  // Only the last term before the particle is examined; the words in front of it have no
  // influence.
  const std::u16string_view term = space == std::u16string_view::npos ? before : before.substr(space + 1);
  size_t letters = 0, capitals = 0;
  bool digitOrJoiner = false;
  for (char16_t ch : term) {
    if (ch >= 0x80) return false;
    if (IsAsciiLetter(ch)) ++letters;
    if (IsAsciiUpper(ch)) ++capitals;
    if (IsAsciiDigit(ch) || ch == u'_') digitOrJoiner = true;
  }
  // "to_fp" passes by its underscore, "E12" by its digits and "RGB" by three capitals out of three
  // letters. "I" fails because one capital is not enough, and "2024" fails because it has no
  // letter.
  return letters > 0 && (digitOrJoiner || (letters >= 2 && capitals == letters));
}

bool CompositionDetector::IsEnglishAtWordEnd(std::u16string_view raw, DetectionLevel level) const {
  if (level == DetectionLevel::Manual || raw.size() < 2 || !AllAsciiLetters(raw)) return false;
  std::u16string lower = AsciiLower(raw);
  auto a = Word(lower);
  // Requires letters left over that cannot be a final ん: with nothing left, "n" or "nn", the word
  // may be finished Japanese and the answer is no.
  if (!a->IsValid || a->Partial.empty() || a->Partial == u"n" || a->Partial == u"nn") return false;
  return InEnglishList(lower) || IsSpellWord(lower);
}

// Gives the checker's correction in the case pattern of the typed word: all capitals stay all
// capitals, a first capital is carried over, and any other pattern gets the correction as the
// checker wrote it.
std::optional<std::u16string> CompositionDetector::EnglishAutoCorrection(std::u16string_view word) const {
  if (word.size() < 2 || !AllAsciiLetters(word)) return std::nullopt;
  std::u16string lower = AsciiLower(word);
  // Words ending in "pedia" that IsPediaWord accepts are left alone, so that no correction
  // replaces them.
  if (IsPediaWord(lower) || !SpellChecker) return std::nullopt;
  auto fix = SpellChecker->AutoCorrection(lower);
  if (!fix) return std::nullopt;
  bool allUpper = true;
  for (char16_t c : word)
    if (!IsAsciiUpper(c)) allUpper = false;
  if (allUpper) return ToUpperInvariant(*fix);
  // The empty test protects out[0], since the correction's length is decided by the checker.
  if (IsAsciiUpper(word[0]) && !fix->empty()) {
    std::u16string out = *fix;
    out[0] = AsciiToUpper(out[0]);
    return out;
  }
  return fix;
}

bool CompositionDetector::IsHyphenPrefix(std::u16string_view lower) { return HyphenPrefixes().count(lower) != 0; }

// Listed words pass whole. Otherwise there must be exactly one hyphen, a known prefix before it
// and a known English word of three letters or more after it: "e-mail" splits into "e" and "mail".
bool CompositionDetector::IsHyphenatedEnglishWord(std::u16string_view lower) const {
  if (HyphenatedWords().count(lower) || AiDevVocabulary::Shared().IsHyphenated(lower)) return true;
  size_t dash = lower.find(u'-');
  if (dash == std::u16string_view::npos || dash == 0 || lower.find(u'-', dash + 1) != std::u16string_view::npos)
    return false;
  if (!IsHyphenPrefix(lower.substr(0, dash))) return false;
  std::u16string_view after = lower.substr(dash + 1);
  return after.size() >= 3 && AllLowerAscii(after) && IsKnownEnglishWord(after);
}

// A learned answer comes first, then the short fixed list, which is the only way for a word under
// five letters such as "sudo" to pass. Longer words must be listed as English and show no sign of
// being Japanese.
bool CompositionDetector::IsPromptEnglishWord(std::u16string_view raw) const {
  if (raw.size() < 2 || !AllAsciiLetters(raw)) return false;
  std::u16string lower = AsciiLower(raw);
  if (auto v = Learned(lower)) return *v;
  if (PromptWords().count(lower)) return true;
  // The words of PromptJapanese, such as "shake", skip this block and end as false even if the
  // English list has them.
  if (lower.size() >= 5 && !PromptJapanese().count(lower)) {
    if (CommonJapanese(lower)) return false;
    // A word in the Japanese list, or marked in the English list as of Japanese origin, is refused
    // although it is listed as English.
    if (!JapaneseOriginWords().count(lower) && !InJapaneseList(lower))
      return InEnglishList(lower) || proper_->Contains(lower);
  }
  return false;
}

bool CompositionDetector::IsJapaneseOriginWord(std::u16string_view lower) {
  return JapaneseOriginWords().count(lower) != 0;
}

// Besides the beginning, every character must be hiragana or the long mark ー, so kanji or katakana
// later in the text gives false.
bool CompositionDetector::IsSuruForm(std::u16string_view kana) {
  bool starts = false;
  for (const auto& f : SuruForms())
    if (kana.starts_with(f)) {
      starts = true;
      break;
    }
  if (!starts) return false;
  for (char16_t c : kana)
    if (!((c >= 0x3041 && c <= 0x3096) || c == u'ー')) return false;
  return true;
}

bool CompositionDetector::IsSuruTail(std::u16string_view tail) const {
  std::u16string lower = Lower(tail);
  auto a = Fragment(lower);
  return a->IsValid && a->Partial.empty() && IsSuruForm(a->Kana());
}

// True when the letters end in a form of する, either as the whole text or after an English word.
// "testshita" splits at the second "s" into "test" and "shita", which reads した.
bool CompositionDetector::EndsWithSuruForm(std::u16string_view head) const {
  std::u16string lower = Lower(head);
  if (lower.size() < 2 || !AllLowerAscii(lower)) return false;
  if (IsSuruTail(lower)) return true;
  // A word already known as English is not split, so an ordinary word containing an "s" is not cut
  // into a shorter word and a verb form.
  if (!IsKnownEnglishWord(lower) && !IsListedEnglishWord(lower) && lower.size() >= 5) {
    std::u16string_view l = lower;
    for (int k = static_cast<int>(l.size()) - 2; k >= 3; --k) {
      if (l[k] != u's') continue;
      // The front part must be known English and must not read fully as romaji; otherwise the
      // whole could simply be Japanese.
      if (IsSuruTail(l.substr(k)) && !FragmentComplete(l.substr(0, k)) && IsKnownEnglishWord(l.substr(0, k)))
        return true;
    }
  }
  return false;
}

// Looks for a listed reading that covers at least 75 percent of `kana`. It may run on into
// `kanaAfter`, but just the part inside `kana` is counted.
bool CompositionDetector::ContainsJapaneseReading(std::u16string_view kana, std::u16string_view kanaAfter) {
  std::u16string s(kana);
  s.append(kanaAfter);
  const size_t len = kana.size();
  if (len == 0) return false;
  const U16Set& readings = Readings();
  for (size_t p = 0; p < len; ++p)
    for (size_t m = 3; p + m <= s.size(); ++m) {
      size_t covered = std::min(p + m, len) - p;
      // With four kana a reading has to cover three, as 300 >= 300. With five it has to cover
      // four, since three give 300 against 375.
      if (100 * covered >= 75 * len && readings.count(std::u16string_view(s).substr(p, m))) return true;
    }
  return false;
}

// Tests the small letters before the first capital: in "korehaGit" the head "koreha" ends in the
// particle "ha", reads fully as romaji and is longer than the particle. Without a capital, or with
// a head under three letters, the answer is no.
bool CompositionDetector::StartsWithJapaneseReading(std::u16string_view token) const {
  size_t k = 0;
  while (k < token.size() && !IsAsciiUpper(token[k])) ++k;
  if (k == token.size() || k < 3) return false;
  std::u16string_view head = token.substr(0, k);
  if (!AllLowerAscii(head)) return false;
  bool particle = false;
  for (const auto& p : Particles())
    if (head.ends_with(p) && head.size() > p.size()) particle = true;
  return particle && FragmentComplete(head) && !IsKnownEnglishWord(head);
}

// Accepts dotted letters with at least one capital, such as "U.S.A.", and names with a dollar sign
// that begin with a capital, such as "A$B". "e.g." has no capital and fails.
bool CompositionDetector::IsStylizedName(std::u16string_view token) {
  static const Regex dotted(u"^(?:[A-Za-z]\\.)+[A-Za-z]\\.?$");
  static const Regex dollar(u"^[A-Za-z]+(?:\\$[A-Za-z]*)+$");
  bool upper = false;
  for (char16_t c : token)
    if (IsAsciiUpper(c)) upper = true;
  if (upper && dotted.IsMatch(token)) return true;
  if (!token.empty() && IsAsciiUpper(token[0])) return dollar.IsMatch(token);
  return false;
}

// Returns the length of a known numeronym glued to following letters: "k8scluster" gives 3 and
// "i18nfile" gives 4. The numeronym alone gives -1, because something has to follow it.
int CompositionDetector::LeadingNumeronym(std::u16string_view token) {
  for (size_t len : {size_t{3}, size_t{4}}) {
    if (token.size() <= len) continue;
    if (!KnownNumeronyms().count(AsciiLower(token.substr(0, len)))) continue;
    if (AllAsciiLetters(token.substr(len))) return static_cast<int>(len);
  }
  return -1;
}

// Finds where an English compound ends when its first word also reads as romaji. If the lists
// accept "game" and "test" as English only, "gametestwo" gives 8, leaving the particle "wo". -1
// means that there is no such compound.
int CompositionDetector::EnglishCompoundEnd(std::u16string_view raw) const {
  std::u16string lower = Lower(raw);
  std::u16string_view l = lower;
  const size_t len = l.size();
  // The head and the middle are listed words, so neither is longer than the longest one. The
  // tests of the whole word read all of it (the Japanese one analyses it whole): they are asked
  // only once a compound was found, which few long compositions have.
  auto compound = [&](int e) {
    return IsKnownEnglishWord(lower) || CommonJapanese(lower) ? -1 : e;
  };
  const size_t longest = english_->Words().Longest();
  for (size_t h = 4; h + 3 <= len && h <= longest; ++h) {
    std::u16string_view head = l.substr(0, h);
    if (!InEnglishList(head) || CommonJapanese(head) || InJapaneseList(head) || !FragmentComplete(head)) continue;
    // Counts down, so for each head the longest middle word wins. The lower bound is at least
    // seven, so the unsigned counter cannot wrap below zero.
    for (size_t e = std::min(len, h + longest); e >= h + 3; --e) {
      if (e != len) {
        bool particle = false;
        for (const auto& p : Particles())
          if (l.substr(e).starts_with(p)) particle = true;
        if (!particle) continue;
      }
      std::u16string_view mid = l.substr(h, e - h);
      // The middle word must not read as romaji, even with an "n" left over. This is what shows
      // the compound to be English, since the head reads as Japanese.
      if (InEnglishList(mid) && !FragmentUpToN(mid)) return compound(static_cast<int>(e));
    }
  }
  return -1;
}

// One printable ASCII character that is neither letter nor digit. The square brackets are left
// out, so they end a trailing run of symbols.
bool CompositionDetector::IsAsciiSymbol(const CompositionUnit& unit) {
  if (unit.Raw.size() != 1) return false;
  char16_t c = unit.Raw[0];
  return c >= u'!' && c <= u'~' && !IsAsciiLetter(c) && !IsAsciiDigit(c) && c != u'[' && c != u']';
}

// Indexes the units so that span questions need no walk over them. Each count array has n + 1
// entries, with entry k covering the units before k, so a span's count is entry[end] -
// entry[start]. The address of `units` is kept as the mark of what is prepared, so a change to the
// list calls for a new run.
void CompositionDetector::Prepare(const Units& units) {
  const size_t n = units.size();
  // The units from the start that are as last time: what was decided from them alone holds.
  size_t same = 0;
  // The offsets have one entry more than there were units, hence the minus one.
  const size_t before = preparedRawOffsets_.empty() ? 0 : preparedRawOffsets_.size() - 1;
  const UnitList* list = unitSource_ != nullptr && &unitSource_->View() == &units ? unitSource_ : nullptr;
  if (Incremental) {
    const size_t limit = std::min(before, n);
    // The units of the list prepared last before its first edit since are as prepared.
    if (list != nullptr && list->Id() == preparedListId_) same = std::min(list->UnchangedBefore(preparedListVersion_), limit);
    for (; same < limit; ++same) {
      // Units are compared with the text of the previous run, which is still in place here. It
      // must not be cut before this loop has ended.
      const int k = static_cast<int>(same);
      if (RawView(k, k + 1) != units[same].Raw || KanaView(k, k + 1) != units[same].Kana) break;
    }
  }
  preparedListId_ = list != nullptr ? list->Id() : 0;
  preparedListVersion_ = list != nullptr ? list->Version() : 0;
  // A unit's coverage by a listed reading reads the kana of the 8 units before it and the 9
  // from it on.
  const size_t keptCovered = same >= 9 ? std::min(same - 9 + 1, preparedCovered_.size()) : 0;
  // Shrinking first drops the entries that may be stale; growing again fills their places with -1.
  // With 12 units unchanged, entries 0 to 3 stay, since unit 3 reads no further than unit 11.
  preparedCovered_.resize(keptCovered);
  preparedCovered_.resize(n, -1);
  if (readingWalks_.size() > n) readingWalks_.resize(n);
  // A walk is kept if it had finished and reached no further than the first changed unit. Those
  // starting more than kReadingUnits before the change are not examined.
  for (size_t a = same > kReadingUnits ? same - kReadingUnits : 0; a < readingWalks_.size(); ++a)
    if (!readingWalks_[a].Complete || readingWalks_[a].Reach > static_cast<int32_t>(same)) readingWalks_[a] = {};
  readingWalks_.resize(n);
  // A literal "w" reads the "w" units after it (laughter): the kept units' trailing run of
  // them is read again; every other unit's entries depend on the units up to it alone.
  size_t from = same;
  while (from > 0 && (units[from - 1].Raw == u"w" || units[from - 1].Raw == u"W")) --from;
  // Reused from call to call: a preparation allocates nothing once the units stop growing.
  std::vector<int32_t>& unreadableBefore = preparedUnreadableBefore_;
  // A copy of the old unreadable counts is taken before they are overwritten, because the stable
  // stretch at the end is found by comparing old flags with new ones.
  unreadableBefore.clear();
  if (same > 0)
    unreadableBefore.assign(preparedUnreadable_.begin() + static_cast<std::ptrdiff_t>(from),
                            preparedUnreadable_.begin() + static_cast<std::ptrdiff_t>(same + 1));
  preparedUnits_ = &units;
  ++preparedCount_;
  for (auto* counts : {&preparedUpper_, &preparedNonLetters_, &preparedApostrophes_, &preparedUnreadable_,
                       &preparedRawOffsets_, &preparedKanaOffsets_}) {
    // The first resize cuts away everything past unit `from`, and the second adds zeroed entries
    // for the units counted again. The entry at `from` itself stays, as the loop adds on to it.
    counts->resize(from + 1);
    counts->resize(n + 1, 0);
  }
  preparedRawOffsets_[0] = preparedKanaOffsets_[0] = 0;
  // The kept offset at `from` is the length of the text before that unit, so cutting there lets
  // the loop append the rest.
  preparedRaw_.resize(static_cast<size_t>(preparedRawOffsets_[from]));
  preparedKana_.resize(static_cast<size_t>(preparedKanaOffsets_[from]));
  for (size_t k = from; k < n; ++k) {
    const auto& u = units[k];
    int upper = 0, non = 0, apo = 0;
    for (char16_t c : u.Raw) {
      if (IsAsciiUpper(c)) ++upper;
      if (!IsAsciiLetter(c)) ++non;
      if (c == u'\'') ++apo;
    }
    // A single letter whose kana is still the letter itself could not be read as romaji, unless it
    // is part of a laughter run.
    bool unreadable = u.Raw.size() == 1 && IsAsciiLetter(u.Raw[0]) && u.Kana == u.Raw && !IsLaughter(units, int(k));
    preparedUpper_[k + 1] = preparedUpper_[k] + upper;
    preparedNonLetters_[k + 1] = preparedNonLetters_[k] + non;
    preparedApostrophes_[k + 1] = preparedApostrophes_[k] + apo;
    preparedUnreadable_[k + 1] = preparedUnreadable_[k] + (unreadable ? 1 : 0);
    // The offset is taken before the text is appended, so it marks where the unit begins; the next
    // unit's offset marks where it ends.
    preparedRawOffsets_[k] = static_cast<int32_t>(preparedRaw_.size());
    preparedKanaOffsets_[k] = static_cast<int32_t>(preparedKana_.size());
    preparedRaw_ += u.Raw;
    preparedKana_ += u.Kana;
  }
  preparedRawOffsets_[n] = static_cast<int32_t>(preparedRaw_.size());
  preparedKanaOffsets_[n] = static_cast<int32_t>(preparedKana_.size());
  // Only the trailing run of symbols is true.
  preparedSymbolSuffix_.assign(n + 1, false);
  preparedSymbolSuffix_[n] = true;
  // Goes back from the end and stops at the first unit that is no symbol. For the units か, "!" and
  // "?" the entries 1, 2 and 3 are true and entry 0 is false.
  for (size_t k = n; k-- > 0 && IsAsciiSymbol(units[k]);) preparedSymbolSuffix_[k] = true;
  // A kept unit's letter run ends where it did unless it ran into the units from `same` on.
  const auto runFrom = static_cast<int32_t>(same);
  preparedLetterRunEnd_.resize(n + 1);
  preparedLetterRunEnd_[n] = static_cast<int32_t>(n);
  // Backwards, because a letter unit takes its run end from the unit after it. A unit that is not
  // letters ends its run at its own index.
  for (size_t k = n; k-- > same;)
    preparedLetterRunEnd_[k] = IsLetterUnit(units, static_cast<int>(k)) ? preparedLetterRunEnd_[k + 1] : static_cast<int32_t>(k);
  // The unchanged units just before the change take the run end worked out for unit `same`. The
  // loop stops at the first unit whose run ended earlier, as everything before it ended earlier
  // too.
  for (size_t k = same; k-- > 0 && preparedLetterRunEnd_[k] >= runFrom;) preparedLetterRunEnd_[k] = preparedLetterRunEnd_[same];
  // Whether a letter is unreadable can depend on the units after it (laughter): the stable
  // stretch also needs the same flags.
  size_t stable = from;
  auto flag = [](const std::vector<int32_t>& counts, size_t k) { return counts[k + 1] - counts[k]; };
  while (stable < same && flag(unreadableBefore, stable - from) == flag(preparedUnreadable_, stable)) ++stable;
  // What was decided about the units before `stable` still holds, since both their text and their
  // unreadable flags are as before.
  KeepStableSummaries(stable, before);
}

// Valid for the prepared units alone and without range checks. The view points into a buffer that
// the next Prepare rewrites, so it must not be kept beyond that.
std::u16string_view CompositionDetector::RawView(int start, int end) const {
  return std::u16string_view(preparedRaw_).substr(preparedRawOffsets_[start],
                                                  preparedRawOffsets_[end] - preparedRawOffsets_[start]);
}

std::u16string_view CompositionDetector::KanaView(int start, int end) const {
  return std::u16string_view(preparedKana_).substr(preparedKanaOffsets_[start],
                                                   preparedKanaOffsets_[end] - preparedKanaOffsets_[start]);
}

// Takes the prepared text when the list and the range fit it. Otherwise the units are joined one
// by one, with a range that sticks out at either side cut to the list.
std::u16string CompositionDetector::Raw(const Units& units, int start, int end) const {
  if (&units == preparedUnits_ && start >= 0 && start <= end &&
      end < static_cast<int>(preparedRawOffsets_.size()))
    return std::u16string(RawView(start, end));
  std::u16string s;
  for (int k = std::max(0, start); k < end && k < static_cast<int>(units.size()); ++k) s += units[k].Raw;
  return s;
}

std::u16string CompositionDetector::Kana(const Units& units, int start, int end) const {
  if (&units == preparedUnits_ && start >= 0 && start <= end &&
      end < static_cast<int>(preparedKanaOffsets_.size()))
    return std::u16string(KanaView(start, end));
  std::u16string s;
  for (int k = std::max(0, start); k < end && k < static_cast<int>(units.size()); ++k) s += units[k].Kana;
  return s;
}

// The pending letters come after the last unit, so they are added only for a span that reaches the
// end of the list.
std::u16string CompositionDetector::Text(const Units& units, int start, int end, std::u16string_view pending) const {
  std::u16string s = Raw(units, start, end);
  if (end == static_cast<int>(units.size())) s.append(pending);
  return s;
}

// The pending letters go into the raw text but not into the kana. Unlike Text, this adds them
// whatever `end` is, so a span that stops earlier has to be given an empty `pending`.
CompositionSegment CompositionDetector::Japanese(const Units& units, int start, int end,
                                                 std::u16string_view pending) const {
  std::u16string raw = Raw(units, start, end);
  raw.append(pending);
  return CompositionSegment(false, Kana(units, start, end), std::move(raw));
}

// For the prepared units this is one subtraction of running counts; for another list each unit is
// tested.
bool CompositionDetector::HasUnreadable(const Units& units, int start, int end) const {
  if (&units == preparedUnits_ && start >= 0 && start <= end && end < static_cast<int>(preparedUnreadable_.size()))
    return preparedUnreadable_[end] > preparedUnreadable_[start];
  for (int k = start; k < end; ++k) {
    const auto& u = units[k];
    if (u.Raw.size() == 1 && IsAsciiLetter(u.Raw[0]) && u.Kana == u.Raw && !IsLaughter(units, k)) return true;
  }
  return false;
}

// True when the two units before `end` are ん and a っ typed with a single letter, and another unit
// follows. For ん, っ, て it holds at end = 2 but not at 3, where nothing follows.
bool CompositionDetector::EndsWithLoneSokuon(const Units& units, int end) {
  const int n = static_cast<int>(units.size());
  return end >= 2 && end < n && units[end - 1].Kana == u"っ" && units[end - 1].Raw.size() == 1 &&
         units[end - 2].Kana == u"ん";
}

// Tells a "w" typed as laughter from one that begins a word: the run of "w" must come right after
// kana, with no other letter following. In "すごいwww" each "w" counts.
bool CompositionDetector::IsLaughter(const Units& units, int k) {
  auto isW = [&](int j) {
    const auto& u = units[j];
    return (u.Raw == u"w" || u.Raw == u"W") && u.Kana == u.Raw;
  };
  int j = k;
  while (j >= 0 && isW(j)) --j;
  // No unit before the run, or a unit at `k` that is not itself a literal "w", rules laughter out.
  if (j < 0 || j >= k) return false;
  const auto& kana = units[j].Kana;
  if (kana.empty() || kana[0] < 0x3041 || kana[0] > 0x30FA) return false;
  // A digit, symbol or space ends the search and leaves the run as laughter, while another letter,
  // as in "いwwx", makes the whole run something else.
  for (size_t m = static_cast<size_t>(k) + 1; m < units.size(); ++m) {
    const auto& r = units[m].Raw;
    if (r.empty() || !IsAsciiLetter(r[0])) break;
    if (r != u"w" && r != u"W") return false;
  }
  return true;
}

int CompositionDetector::LetterRunEnd(const Units& units, int start) const {
  if (&units == preparedUnits_ && start >= 0 && static_cast<size_t>(start) < preparedLetterRunEnd_.size())
    return preparedLetterRunEnd_[static_cast<size_t>(start)];
  int e = start;
  while (IsLetterUnit(units, e)) ++e;
  return e;
}

bool CompositionDetector::IsLetterUnit(const Units& units, int i) const {
  if (i < 0 || i >= static_cast<int>(units.size())) return false;
  const auto& r = units[i].Raw;
  return !r.empty() && AllAsciiLetters(r);
}

// A quick filter ahead of the full decision: false rules the span out as English, true means that
// it still has to be judged. It reads the prepared arrays, so Prepare must have run on the same
// units.
bool CompositionDetector::CanBeEnglishSpan(int start, int end, std::u16string_view pending, bool growing,
                                           std::optional<std::u16string_view> next, bool askHostChecker) const {
  if (!pending.empty()) return true;
  std::u16string_view span = RawView(start, end);
  if (span.size() < 2) return true;
  // Asked before the non-letter test on purpose: an apostrophe is itself a non-letter, so "don't"
  // would otherwise be ruled out below.
  if (preparedUpper_[end] > preparedUpper_[start] || preparedApostrophes_[end] > preparedApostrophes_[start])
    return true;
  if (preparedNonLetters_[end] > preparedNonLetters_[start]) return false;
  // A short span right before a digit, such as "gpt" before "6", may be part of a name with a
  // number, so it is passed on unlisted.
  if (span.size() <= 6 && next && !next->empty() && IsAsciiDigit(next->front())) return true;
  if (InEnglishList(span) || proper_->Contains(span) || ReadableEnglish().ContainsWord(span) || IsPediaWord(span))
    return true;
  // While the span is still growing, the beginning of a listed word or proper noun is enough.
  if (growing && (english_->Words().HasPrefix(span) || proper_->HasPrefix(span))) return true;
  // Tests whether there is a learned answer at all, not which one: a learned "no" also passes the
  // span on.
  if (Learned(span)) return true;
  if (IsJoinedEnglishPhrase && IsJoinedEnglishPhrase(span)) return true;
  if (!SpellChecker) return false;
  // Only the built-in checker's set can be asked cheaply for every slice; a host's checker
  // is left to the full decision, unless the caller keeps the answer (`askHostChecker`).
  if (!SpellChecker->AnswersEverySlice()) return !askHostChecker || growing || IsSpellWord(span);
  // Reached only with a checker that answers any slice, so it is asked directly, without the kept
  // answers and without trying a correction.
  return SpellChecker->IsWord(span);
}

// True leaves a comma or period as typed. False is given only when the preceding text is not
// marked as English and the setting for Japanese punctuation is present and on.
bool CompositionDetector::KeepsPunctuationAfterEnglish(const Units& units, int i, std::u16string_view pending,
                                                       std::optional<bool> precedingEnglish) const {
  if (i < 0 || i >= static_cast<int>(units.size())) return true;
  const auto& raw = units[i].Raw;
  if (raw != u"," && raw != u".") return true;
  if (precedingEnglish == true) return true;
  if (!UseJapanesePunctuationAfterEnglish || !UseJapanesePunctuationAfterEnglish()) return true;
  if (raw == u".") {
    std::u16string_view after = i + 1 < static_cast<int>(units.size()) ? std::u16string_view(units[i + 1].Raw)
                                                                        : pending;
    // A period directly before a letter or digit belongs to a name or number, as in "file.txt" or
    // "3.5". A comma has no such exception.
    if (!after.empty() && (IsAsciiLetter(after[0]) || IsAsciiDigit(after[0]))) return true;
  }
  return false;
}

void CompositionDetector::TypeText(std::u16string_view text, Units& units, std::u16string& pending) const {
  TypeInto(text, units, pending);
}

// Reads text a character at a time and appends to the units and pending letters it is given, so
// typing can go on from an earlier state. Letters wait in `pending` until they form kana, and any
// other character first flushes them to keep the typed order.
void CompositionDetector::TypeInto(std::u16string_view text, Units& units, std::u16string& pending) const {
  // Reads the pending letters; with `flush` the unfinished tail is read out too.
  auto normalize = [&](bool flush) {
    // Each round either returns or turns one unreadable letter into a unit, so `pending` shrinks
    // and the loop ends.
    while (!pending.empty()) {
      std::u16string lower = AsciiLower(pending);
      auto a = Fragment(lower);
      size_t consumed = 0;
      for (const auto& t : a->Tokens) {
        // Matching uses the lower-case copy, but the raw part is cut from `pending` itself, so
        // capitals are kept as typed.
        units.push_back({t.Kana, pending.substr(consumed, t.Romaji.size())});
        consumed += t.Romaji.size();
      }
      if (!a->IsValid) {
        if (consumed >= pending.size()) consumed = pending.size() - 1;
        // The letter that blocks the reading becomes a unit of its own and the rest is read again:
        // "kp" gives the unit "k" and leaves "p" pending, where it can still begin a syllable.
        std::u16string one = pending.substr(consumed, 1);
        units.push_back({one, one});
        pending = pending.substr(consumed + 1);
        continue;
      }
      std::u16string rest = pending.substr(consumed);
      pending.clear();
      if (!flush || rest.empty()) {
        // Without a flush the tail goes on waiting, because the next letter may complete it: "n"
        // may become な.
        pending = rest;
      } else if (rest == u"n" || rest == u"nn" || rest == u"N" || rest == u"NN") {
        // At a flush no vowel can follow any more, so a leftover "n" or "nn" is read as ん.
        units.push_back({u"ん", rest});
      } else {
        // Other unfinished letters stay as themselves, one unit each, which Prepare later counts
        // as unreadable.
        for (char16_t c : rest) units.push_back({std::u16string(1, c), std::u16string(1, c)});
      }
      return;
    }
  };
  for (char16_t c : text) {
    if (IsAsciiLetter(c)) {
      // The preceding character is the last pending letter or, with none pending, the last raw
      // character of the last unit. It is a null character at the very start.
      char16_t previous = !pending.empty() ? pending.back()
                          : (!units.empty() && !units.back().Raw.empty() ? units.back().Raw.back() : u'\0');
      if (IsAsciiUpper(c) && IsAsciiUpper(previous)) {
        // A capital after a capital is taken as an abbreviation and not as romaji: for "RGB" the
        // pending "R" is flushed, then "G" and "B" become units of their own.
        normalize(true);
        units.push_back({std::u16string(1, c), std::u16string(1, c)});
        continue;
      }
      pending.push_back(c);
      normalize(false);
      continue;
    }
    normalize(true);
    if (IsAsciiDigit(c) || c == u' ') {
      units.push_back({std::u16string(1, c), std::u16string(1, c)});
    } else if ((c == u',' || c == u'.') && !units.empty() && units.back().Raw.size() == 1 &&
               IsAsciiDigit(units.back().Raw[0])) {
      // After a digit the comma or period is part of a number, so "3.5" and "1,000" keep their
      // ASCII marks.
      units.push_back({std::u16string(1, c), std::u16string(1, c)});
    } else {
      // Other characters get their Japanese form as kana, while the raw part keeps the typed
      // character, so the text can still be shown as it was entered.
      units.push_back({CompositionText::SymbolFor(c, u"、", u"。"), std::u16string(1, c)});
    }
  }
}

}  // namespace vastrel
