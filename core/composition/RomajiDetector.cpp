/*
 * Reads runs of a to z as kana syllables from left to right and reports tokens, an unfinished tail
 * or a failure. Analyze looks in the cache of the requested mode and on a miss goes through
 * AnalyzeCore to Read, the loop that holds the reading rules. Word mode feeds AnalyzeWord, ToKana
 * and SpellingVariants, while ConvertLenient uses composition mode, which adds a second spelling
 * table. User entries are fixed at construction and tried before the built-in rules. The lookup
 * tables are built on first use and then shared read-only, so the mutex-guarded caches are what
 * concurrent readers change.
 */
#include "core/composition/RomajiDetector.h"

#include <algorithm>
#include <unordered_map>

#include "core/composition/DictionarySource.h"
#include "core/support/FlatU16Table.h"
#include "core/session/Log.h"
#include "core/support/Unicode.h"
#include "core/support/Utf.h"

namespace vastrel {

// Each cache has its own mutex, so threads reading in different modes do not block each other.
struct RomajiDetector::Cache {
  mutable std::mutex Mutex;
  FlatU16Map<RomajiAnalysisPtr> Entries;
};

namespace {

// No spelling here or in kCompositionTable may exceed four letters, because Read tries at most
// four. The order of the spellings matters too: OptionsFor hands them out as listed, so the first
// ones survive a small limit in SpellingVariants.
const std::vector<KanaSpellings> kTable = {
    // vowels
    {u"あ", {u"a"}}, {u"い", {u"i", u"yi"}}, {u"う", {u"u", u"whu", u"wu"}}, {u"え", {u"e"}}, {u"お", {u"o"}},
    // k
    {u"か", {u"ka"}}, {u"き", {u"ki"}}, {u"く", {u"ku"}}, {u"け", {u"ke"}}, {u"こ", {u"ko"}},
    {u"きゃ", {u"kya"}}, {u"きゅ", {u"kyu"}}, {u"きょ", {u"kyo"}},
    // s
    {u"さ", {u"sa"}}, {u"し", {u"shi", u"si"}}, {u"す", {u"su"}}, {u"せ", {u"se", u"ce"}}, {u"そ", {u"so"}},
    {u"しゃ", {u"sha", u"sya"}}, {u"しゅ", {u"shu", u"syu"}}, {u"しょ", {u"sho", u"syo"}}, {u"しぇ", {u"she", u"sye"}},
    // t
    {u"た", {u"ta"}}, {u"ち", {u"chi", u"ti"}}, {u"つ", {u"tsu", u"tu"}}, {u"て", {u"te"}}, {u"と", {u"to"}},
    {u"ちゃ", {u"cha", u"tya", u"cya"}}, {u"ちゅ", {u"chu", u"tyu", u"cyu"}}, {u"ちょ", {u"cho", u"tyo", u"cyo"}},
    {u"ちぇ", {u"che", u"tye", u"cye"}}, {u"てゃ", {u"tha"}}, {u"てゅ", {u"thu"}}, {u"てょ", {u"tho"}},
    // n
    {u"な", {u"na"}}, {u"に", {u"ni"}}, {u"ぬ", {u"nu"}}, {u"ね", {u"ne"}}, {u"の", {u"no"}},
    {u"にゃ", {u"nya"}}, {u"にゅ", {u"nyu"}}, {u"にょ", {u"nyo"}}, {u"にぃ", {u"nyi"}}, {u"にぇ", {u"nye"}},
    // h
    {u"は", {u"ha"}}, {u"ひ", {u"hi"}}, {u"ふ", {u"fu", u"hu"}}, {u"へ", {u"he"}}, {u"ほ", {u"ho"}},
    {u"ひゃ", {u"hya"}}, {u"ひゅ", {u"hyu"}}, {u"ひょ", {u"hyo"}},
    {u"ふぁ", {u"fa"}}, {u"ふぃ", {u"fi"}}, {u"ふぇ", {u"fe"}}, {u"ふぉ", {u"fo"}},
    // m
    {u"ま", {u"ma"}}, {u"み", {u"mi"}}, {u"む", {u"mu"}}, {u"め", {u"me"}}, {u"も", {u"mo"}},
    {u"みゃ", {u"mya"}}, {u"みゅ", {u"myu"}}, {u"みょ", {u"myo"}},
    // y
    {u"や", {u"ya"}}, {u"ゆ", {u"yu"}}, {u"よ", {u"yo"}},
    // r
    {u"ら", {u"ra"}}, {u"り", {u"ri"}}, {u"る", {u"ru"}}, {u"れ", {u"re"}}, {u"ろ", {u"ro"}},
    {u"りゃ", {u"rya"}}, {u"りゅ", {u"ryu"}}, {u"りょ", {u"ryo"}},
    // w
    {u"わ", {u"wa"}}, {u"を", {u"wo"}}, {u"うぉ", {u"who"}}, {u"うぁ", {u"wha"}},
    // g
    {u"が", {u"ga"}}, {u"ぎ", {u"gi"}}, {u"ぐ", {u"gu"}}, {u"げ", {u"ge"}}, {u"ご", {u"go"}},
    {u"ぎゃ", {u"gya"}}, {u"ぎゅ", {u"gyu"}}, {u"ぎょ", {u"gyo"}},
    // z
    {u"ざ", {u"za"}}, {u"じ", {u"ji", u"zi"}}, {u"ず", {u"zu"}}, {u"ぜ", {u"ze"}}, {u"ぞ", {u"zo"}},
    {u"じゃ", {u"ja", u"jya", u"zya"}}, {u"じゅ", {u"ju", u"jyu", u"zyu"}}, {u"じょ", {u"jo", u"jyo", u"zyo"}},
    {u"じぇ", {u"je", u"jye", u"zye"}},
    // d
    {u"だ", {u"da"}}, {u"ぢ", {u"di"}}, {u"づ", {u"du"}}, {u"で", {u"de"}}, {u"ど", {u"do"}},
    {u"でゃ", {u"dha"}}, {u"でゅ", {u"dhu"}}, {u"でょ", {u"dho"}},
    {u"ぢゃ", {u"dya"}}, {u"ぢゅ", {u"dyu"}}, {u"ぢょ", {u"dyo"}},
    // b
    {u"ば", {u"ba"}}, {u"び", {u"bi"}}, {u"ぶ", {u"bu"}}, {u"べ", {u"be"}}, {u"ぼ", {u"bo"}},
    {u"びゃ", {u"bya"}}, {u"びゅ", {u"byu"}}, {u"びょ", {u"byo"}},
    // p
    {u"ぱ", {u"pa"}}, {u"ぴ", {u"pi"}}, {u"ぷ", {u"pu"}}, {u"ぺ", {u"pe"}}, {u"ぽ", {u"po"}},
    {u"ぴゃ", {u"pya"}}, {u"ぴゅ", {u"pyu"}}, {u"ぴょ", {u"pyo"}},
    // tw, dw
    {u"とぁ", {u"twa"}}, {u"とぃ", {u"twi"}}, {u"とぇ", {u"twe"}}, {u"とぅ", {u"twu"}},
    {u"どぁ", {u"dwa"}}, {u"どぃ", {u"dwi"}}, {u"どぇ", {u"dwe"}}, {u"どぅ", {u"dwu"}},
};

// Read in composition mode on top of kTable. KanaToSpellings does not include these, so "ca" is
// understood as か in a fragment but is not offered as a spelling variant of か.
const std::vector<KanaSpellings> kCompositionTable = {
    // small kana
    {u"ぁ", {u"xa", u"la"}}, {u"ぃ", {u"xi", u"li", u"xyi", u"lyi"}}, {u"ぅ", {u"xu", u"lu"}},
    {u"ぇ", {u"xe", u"le", u"xye", u"lye"}}, {u"ぉ", {u"xo", u"lo"}}, {u"ゃ", {u"xya", u"lya"}},
    {u"ゅ", {u"xyu", u"lyu"}}, {u"ょ", {u"xyo", u"lyo"}}, {u"っ", {u"xtu", u"ltu", u"xtsu", u"ltsu"}},
    {u"ゎ", {u"xwa", u"lwa"}}, {u"ゕ", {u"xka", u"lka"}}, {u"ゖ", {u"xke", u"lke"}}, {u"ん", {u"xn"}},
    // v
    {u"ゔぁ", {u"va"}}, {u"ゔぃ", {u"vi"}}, {u"ゔ", {u"vu"}}, {u"ゔぇ", {u"ve"}}, {u"ゔぉ", {u"vo"}},
    // y, w
    {u"いぇ", {u"ye"}}, {u"うぃ", {u"wi", u"whi"}}, {u"うぇ", {u"we", u"whe"}}, {u"ゐ", {u"wyi"}}, {u"ゑ", {u"wye"}},
    // th, dh, tw, dw, ny
    {u"てぃ", {u"thi"}}, {u"でぃ", {u"dhi"}}, {u"てゅ", {u"thu"}}, {u"でゅ", {u"dhu"}}, {u"とぅ", {u"twu"}},
    {u"どぅ", {u"dwu"}}, {u"てゃ", {u"tha"}}, {u"てぇ", {u"the"}}, {u"てょ", {u"tho"}}, {u"でゃ", {u"dha"}},
    {u"でぇ", {u"dhe"}}, {u"でょ", {u"dho"}}, {u"にぃ", {u"nyi"}}, {u"にぇ", {u"nye"}}, {u"とぁ", {u"twa"}},
    {u"とぃ", {u"twi"}}, {u"とぇ", {u"twe"}}, {u"どぁ", {u"dwa"}}, {u"どぃ", {u"dwi"}}, {u"どぇ", {u"dwe"}},
    // q, c, kw, gw, ts
    {u"くぃ", {u"qi"}}, {u"くぇ", {u"qe"}}, {u"くぉ", {u"qo"}}, {u"か", {u"ca"}}, {u"し", {u"ci"}},
    {u"く", {u"cu"}}, {u"こ", {u"co"}}, {u"ちぃ", {u"cyi", u"tyi"}}, {u"くぁ", {u"kwa"}}, {u"ぐぁ", {u"gwa"}},
    {u"つぁ", {u"tsa"}}, {u"つぃ", {u"tsi"}}, {u"つぇ", {u"tse"}}, {u"つぉ", {u"tso"}},
};

// Kana that raise the StrongYouon count in Read. しゃ, ちゃ and じゃ are not among them, so "sha" leaves
// the count unchanged while "kya" adds one.
const char16_t* const kStrongYouon[] = {
    u"きゃ", u"きゅ", u"きょ", u"にゃ", u"にゅ", u"にょ", u"ひゃ", u"ひゅ", u"ひょ", u"みゃ", u"みゅ",
    u"みょ", u"りゃ", u"りゅ", u"りょ", u"ぎゃ", u"ぎゅ", u"ぎょ", u"びゃ", u"びゅ", u"びょ", u"ぴゃ",
    u"ぴゅ", u"ぴょ", u"ちぇ", u"てゃ", u"てゅ", u"てょ", u"でゃ", u"でゅ", u"でょ", u"にぃ", u"にぇ",
    u"とぁ", u"とぃ", u"とぇ", u"とぅ", u"どぁ", u"どぃ", u"どぇ", u"どぅ",
};


// Partial tails are proper prefixes, so no tail longer than this can be one.
constexpr size_t kMaxBuiltInPartial = 3;
// A window of TokenLookahead() letters is longer than any built-in unfinished tail.
static_assert(kMaxBuiltInPartial < 4);

// Accepts ASCII a to z alone. A capital, a full-width letter, a digit or a hyphen makes Read fail
// at that place, so callers must lower-case their text first.
bool IsLowerLetter(char16_t c) { return c >= u'a' && c <= u'z'; }

}  // namespace

std::u16string RomajiAnalysis::Kana() const {
  std::u16string out;
  for (const auto& t : Tokens) out += t.Kana;
  return out;
}

// Read stores exactly the letters it steps over in every token, so this sum is also the distance
// from the start of the reading to the place where it stopped. ConvertLenient depends on that to
// find the unreadable letter.
size_t RomajiAnalysis::ReadLength() const {
  size_t n = 0;
  for (const auto& t : Tokens) n += t.Romaji.size();
  return n;
}

const std::vector<KanaSpellings>& RomajiDetector::Table() { return kTable; }
const std::vector<KanaSpellings>& RomajiDetector::CompositionTable() { return kCompositionTable; }

const U16Set& RomajiDetector::StrongYouonKana() {
  static const U16Set set(std::begin(kStrongYouon), std::end(kStrongYouon));
  return set;
}

// When a spelling occurs twice, the later entry in the table wins.
U16Map<std::u16string> RomajiDetector::BuildSpellingMap(const std::vector<KanaSpellings>& table) {
  U16Map<std::u16string> map;
  for (const auto& e : table)
    for (const auto& s : e.Spellings) map.insert_or_assign(s, e.Kana);
  return map;
}

// Collects proper prefixes: "sha" contributes "s" and "sh" but not "sha" itself. Read uses the set
// to tell a syllable still being typed from letters that cannot become one.
U16Set RomajiDetector::BuildPartials(const U16Map<std::u16string>& spellings) {
  U16Set set;
  for (const auto& [s, kana] : spellings)
    for (size_t n = 1; n < s.size(); ++n) set.emplace(s.substr(0, n));
  return set;
}

const U16Map<std::u16string>& RomajiDetector::SpellingToKana() {
  static const U16Map<std::u16string> map = BuildSpellingMap(kTable);
  return map;
}

// The composition entries are appended after kTable, so they would take precedence if both tables
// gave the same spelling different kana.
const U16Map<std::u16string>& RomajiDetector::CompositionSpellingToKana() {
  static const U16Map<std::u16string> map = [] {
    std::vector<KanaSpellings> both = kTable;
    both.insert(both.end(), kCompositionTable.begin(), kCompositionTable.end());
    return BuildSpellingMap(both);
  }();
  return map;
}

const U16Set& RomajiDetector::PartialSpellings() {
  static const U16Set set = BuildPartials(SpellingToKana());
  return set;
}

const U16Set& RomajiDetector::CompositionPartials() {
  static const U16Set set = BuildPartials(CompositionSpellingToKana());
  return set;
}

// Built from kTable alone, which keeps the variants made from it within the spellings that word
// mode can read.
const U16Map<std::vector<std::u16string>>& RomajiDetector::KanaToSpellings() {
  static const U16Map<std::vector<std::u16string>> map = [] {
    U16Map<std::vector<std::u16string>> m;
    for (const auto& e : kTable) m.insert_or_assign(e.Kana, e.Spellings);
    return m;
  }();
  return map;
}

RomajiDetector::RomajiDetector() : RomajiDetector(std::nullopt) {}

// An absent or empty table leaves custom_ unset, and Read then skips user matching entirely.
// Otherwise the longest key and all proper prefixes are recorded: a key "kwha" gives a maximum of
// 4 and the partials "k", "kw" and "kwh".
RomajiDetector::RomajiDetector(const std::optional<RomajiTable>& custom)
    : strictCache_(std::make_unique<Cache>()),
      looseCache_(std::make_unique<Cache>()),
      compositionCache_(std::make_unique<Cache>()) {
  if (!custom || custom->empty()) return;
  custom_.emplace();
  for (const auto& [key, text] : *custom) {
    custom_->insert_or_assign(key, text);
    customMaxLength_ = std::max(customMaxLength_, key.size());
    for (size_t n = 1; n < key.size(); ++n) customPartials_.emplace(key.substr(0, n));
  }
}

// The moves and the destructor are defaulted here because unique_ptr needs the complete Cache type
// to delete it. A moved-from detector has null cache pointers and may only be assigned to or
// destroyed.
RomajiDetector::RomajiDetector(RomajiDetector&&) noexcept = default;
RomajiDetector& RomajiDetector::operator=(RomajiDetector&&) noexcept = default;
RomajiDetector::~RomajiDetector() = default;

RomajiDetector RomajiDetector::CreateDefault(const std::optional<std::filesystem::path>& userDictionaryDirectory) {
  return RomajiDetector(LoadCustomTable(userDictionaryDirectory));
}

std::optional<RomajiTable> RomajiDetector::LoadCustomTable(
    const std::optional<std::filesystem::path>& userDictionaryDirectory) {
  if (!userDictionaryDirectory) return std::nullopt;
  try {
    auto text = DictionarySource::ReadUserFile(*userDictionaryDirectory / "romaji.txt");
    if (!text) return std::nullopt;
    return ParseCustomTable(*text);
  } catch (const std::exception& e) {
    // A failed read costs the user entries but not the detector: the absent table makes the
    // constructor fall back to the built-in rules.
    Log::Warn(std::string("ローマ字の表 (romaji.txt) を読めませんでした: ") + e.what());
    return std::nullopt;
  }
}

// Each line holds the letters and then the text, separated by tabs, spaces or ideographic spaces.
// Blank lines, lines starting with '#' and malformed lines are skipped without stopping the parse,
// and a repeated key takes its last text.
RomajiTable RomajiDetector::ParseCustomTable(std::u16string_view text) {
  RomajiTable table;
  ForEachLine(text, [&](std::u16string_view raw) {
    const std::u16string_view line = TrimWhiteSpace(raw);
    if (line.empty() || line.front() == u'#') return;

    std::vector<std::u16string_view> fields;
    size_t i = 0;
    auto isBreak = [](char16_t c) { return c == u'\t' || c == u' ' || c == u'\u3000'; };
    // Stops after two fields, so anything further on the line is ignored and can serve as a
    // remark.
    while (i < line.size() && fields.size() < 2) {
      while (i < line.size() && isBreak(line[i])) ++i;
      size_t j = i;
      while (j < line.size() && !isBreak(line[j])) ++j;
      if (j > i) fields.push_back(line.substr(i, j - i));
      i = j;
    }
    if (fields.size() < 2) return;
    std::u16string key = ToLowerInvariant(fields[0]);
    if (!std::all_of(key.begin(), key.end(), IsLowerLetter)) return;
    // Text containing a to z is refused, so a parsed entry cannot put lower-case letters into the
    // kana, where they would look like unread input.
    if (std::any_of(fields[1].begin(), fields[1].end(), IsLowerLetter)) return;
    table.insert_or_assign(std::move(key), std::u16string(fields[1]));
  });
  return table;
}

// In composition mode strictStart does not select a cache, although Read still obeys it. Callers
// must therefore keep to one value of it in that mode, as AnalyzeFragment and ConvertLenient do
// with false; otherwise one reading would be returned for the other.
RomajiDetector::Cache& RomajiDetector::CacheFor(bool strictStart, bool composition) const {
  if (composition) return *compositionCache_;
  return strictStart ? *strictCache_ : *looseCache_;
}

size_t RomajiDetector::CachedCount(bool strictStart, bool composition) const {
  Cache& cache = CacheFor(strictStart, composition);
  std::lock_guard lock(cache.Mutex);
  return cache.Entries.size();
}

RomajiAnalysisPtr RomajiDetector::Analyze(std::u16string_view letters, bool strictStart, bool composition) const {
  Cache& cache = CacheFor(strictStart, composition);
  {
    std::lock_guard lock(cache.Mutex);
    // The shared pointer is copied while the lock is held, so the caller's analysis stays alive
    // even if another thread empties the cache right afterwards.
    if (const RomajiAnalysisPtr* kept = cache.Entries.Find(letters)) return *kept;
  }
  // Reading happens outside the lock; two threads racing on one key only compute twice.
  auto analysis = std::make_shared<const RomajiAnalysis>(AnalyzeCore(letters, strictStart, composition));
  // The emptied entries are freed after the lock is released, so other readers never wait on it.
  FlatU16Map<RomajiAnalysisPtr> expired;
  std::lock_guard lock(cache.Mutex);
  // A full cache is dropped as a whole instead of tracking which entries are old. Analyses already
  // handed out survive through their shared pointers.
  if (cache.Entries.size() >= CacheLimit) std::swap(expired, cache.Entries);
  return *cache.Entries.Emplace(letters, std::move(analysis)).first;
}

RomajiAnalysis RomajiDetector::AnalyzeCore(std::u16string_view letters, bool strictStart, bool composition) const {
  RomajiAnalysis out;
  Read(letters, 0, strictStart, composition, true, out);
  return out;
}

// Finds the longest user entry starting at i. It needs custom_ to be set and i to lie inside s, or
// the subtraction below would wrap. With entries "k" and "kwa", the input "kw" gives no match:
// "kw" reaches the end and may still become "kwa", so the shorter "k" is not taken early.
std::optional<RomajiToken> RomajiDetector::MatchCustom(std::u16string_view s, size_t i) const {
  size_t length = std::min(customMaxLength_, s.size() - i);
  for (; length > 0; --length) {
    std::u16string_view sub = s.substr(i, length);
    auto it = custom_->find(sub);
    // Still typing a longer user entry: leave these letters to the built-in rules.
    if (i + length == s.size() && length < customMaxLength_ && customPartials_.count(sub) && it == custom_->end())
      return std::nullopt;
    if (it != custom_->end()) return RomajiToken{it->first, it->second};
  }
  return std::nullopt;
}

// At each position the order of the rules decides the result: user entries, then ん, then っ, then
// the tables, and last the unfinished tail. The function appends to out, so out must be freshly
// constructed. After a failure the tokens read so far and their counts remain, which lets the
// caller continue from there.
void RomajiDetector::Read(std::u16string_view letters, size_t start, bool strictStart, bool composition,
                          bool withReason, RomajiAnalysis& out) const {
  const auto& map = composition ? CompositionSpellingToKana() : SpellingToKana();
  const auto& partials = composition ? CompositionPartials() : PartialSpellings();
  const U16Set& strong = StrongYouonKana();
  const size_t n = letters.size();
  // Takes a callable so that the message is built only when wanted. Without it InvalidReason still
  // holds a value, an empty string, so its presence marks a failure either way.
  auto fail = [&](auto&& makeReason) {
    out.IsValid = false;
    out.Partial.clear();
    if (withReason)
      out.InvalidReason = makeReason();
    else
      out.InvalidReason = std::u16string();
  };

  size_t i = start;
  while (i < n) {
    const char16_t c = letters[i];
    if (!IsLowerLetter(c)) {
      size_t length = 1;
      ScalarAt(letters, i, &length);
      return fail([&] { return u"'" + std::u16string(letters.substr(i, length)) + u"' は英字ではない"; });
    }
    // User entries come before the ん and っ rules, so they also escape the strictStart checks, and
    // their tokens do not raise the counters below.
    if (custom_) {
      if (auto token = MatchCustom(letters, i)) {
        i += token->Romaji.size();
        out.Tokens.push_back(std::move(*token));
        continue;
      }
    }
    const bool hasNext = i + 1 < n;
    const char16_t d = hasNext ? letters[i + 1] : u'\0';
    // An "n" before a consonant other than "y" is ん: "kanpa" reads か, ん, ぱ. Before a vowel or "y"
    // it belongs to the next syllable, and as the last letter it falls through to the tail because
    // nothing yet decides it.
    if (c == u'n' && hasNext && (d == u'n' || (IsLowerLetter(d) && !IsVowel(d) && d != u'y'))) {
      if (strictStart && i == start) return fail([] { return std::u16string(u"語頭の「ん」"); });
      size_t length = 1;
      if (d == u'n') {
        // Composition mode takes both letters: "konni" becomes こんい there, but こんに in word mode.
        // With nothing after the pair, as in "honn", both modes take the two letters as one ん.
        length = 2;
        // Hepburn "konnichiha": the second "n" begins the next syllable.
        if (!composition && i + 2 < n && (IsVowel(letters[i + 2]) || letters[i + 2] == u'y')) length = 1;
      }
      out.Tokens.push_back({std::u16string(letters.substr(i, length)), u"ん"});
      i += length;
      continue;
    }
    // Only the first letter of the pair is consumed, as the second starts the next syllable.
    // "kitte" reads き, っ, て, and the "tch" case makes "matcha" read ま, っ, ちゃ.
    if (hasNext && !IsVowel(c) && c != u'n' &&
        (d == c || (c == u't' && d == u'c' && i + 2 < n && letters[i + 2] == u'h'))) {
      if (strictStart && i == start) return fail([] { return std::u16string(u"語頭の「っ」"); });
      out.Tokens.push_back({std::u16string(1, c), u"っ"});
      ++out.Sokuon;
      ++i;
      continue;
    }
    bool found = false;
    // Four is the length of the longest built-in spellings, such as "xtsu". At least one letter
    // remains here, so the unsigned counter ends at 0 without wrapping.
    for (size_t length = std::min<size_t>(4, n - i); length >= 1; --length) {
      std::u16string_view s = letters.substr(i, length);
      auto it = map.find(s);
      if (it == map.end()) continue;
      const std::u16string& kana = it->second;
      if (strong.count(kana)) ++out.StrongYouon;
      if (s == u"tsu") ++out.Tsu;
      // Counts う after a token typed with a final "o" or "u": "toukyou" adds two, one after "to"
      // and one after "kyo". An う that opens the text has no token before it and is not counted.
      if (kana == u"う" && !out.Tokens.empty()) {
        const std::u16string& last = out.Tokens.back().Romaji;
        if (!last.empty() && (last.back() == u'o' || last.back() == u'u')) ++out.LongVowels;
      }
      out.Tokens.push_back({std::u16string(s), kana});
      i += length;
      found = true;
      break;
    }
    if (found) continue;
    std::u16string_view rest = letters.substr(i);
    // The whole remainder must be an unfinished spelling; "kxa" fails at "k" because more letters
    // follow that cannot continue it. "tc" is named separately since no spelling begins with it,
    // yet "matc" can still become "matcha". Checking the size first avoids looking up long
    // remainders.
    if ((rest.size() <= kMaxBuiltInPartial && partials.count(rest)) || rest == u"n" || rest == u"tc" ||
        (rest.size() < customMaxLength_ && customPartials_.count(rest))) {
      out.Partial = std::u16string(rest);
      return;
    }
    return fail([&] { return u"「" + std::u16string(rest) + u"」はローマ字として成立しない"; });
  }
}

// A final "n" is settled by reading the word again with a second one: "hon" is read as "honn",
// giving ほ and ん. The last token then holds "nn", so ReadLength is one more than the length of the
// word. A lone "n" becomes "nn" and fails, as a word may not start with ん.
RomajiAnalysisPtr RomajiDetector::AnalyzeWord(std::u16string_view word) const {
  auto analysis = Analyze(word, true, false);
  if (analysis->IsValid && analysis->Partial == u"n") {
    std::u16string withN(word);
    withN += u'n';
    return Analyze(withN, true, false);
  }
  return analysis;
}

// Copies each unreadable letter and resumes after it: for "ka1ki" the first reading gives か, "1"
// is copied, and the next reading gives き, so the result is か1き.
std::u16string RomajiDetector::ConvertLenient(std::u16string_view letters, bool final) const {
  std::u16string out;
  auto first = Analyze(letters, false, true);
  // Adds the kana even when the reading failed, because the part before the failure is good. It
  // returns true when the end was reached, and only then is there a tail to add; a final "n" turns
  // into ん if final is set.
  auto finish = [&](const RomajiAnalysis& a) {
    for (const auto& t : a.Tokens) out += t.Kana;
    if (!a.IsValid) return false;
    out += (final && a.Partial == u"n") ? std::u16string(u"ん") : a.Partial;
    return true;
  };
  if (finish(*first)) return out;
  // Re-reading each remainder from its own start gives the same tokens as a fresh
  // analysis of it, without caching every suffix of a long unreadable run.
  size_t pos = first->ReadLength();
  while (true) {
    // A failed reading always stops at an existing letter, so pos is in range here. One letter is
    // consumed on every pass, which guarantees that the loop ends.
    out += letters[pos];
    ++pos;
    if (pos >= letters.size()) return out;
    RomajiAnalysis rest;
    Read(letters, pos, false, true, false, rest);
    size_t read = rest.ReadLength();
    if (finish(rest)) return out;
    pos += read;
  }
}

// One unreadable letter returns the whole input unchanged, including the part that could be read.
// A trailing "n" stays a letter here, so "hon" gives ほn, unlike with AnalyzeWord.
std::u16string RomajiDetector::ToKana(std::u16string_view letters) const {
  auto a = Analyze(letters, true, false);
  if (!a->IsValid) return std::u16string(letters);
  return a->Kana() + a->Partial;
}

// Lists the ways to type one token, looking at the token after it because ん and っ depend on what
// follows. The index must be valid.
std::vector<std::u16string> RomajiDetector::OptionsFor(const std::vector<RomajiToken>& tokens, size_t index) {
  const RomajiToken& t = tokens[index];
  const RomajiToken* next = index + 1 < tokens.size() ? &tokens[index + 1] : nullptr;
  const auto& spellings = KanaToSpellings();
  std::vector<std::u16string> out;
  if (t.Kana == u"ん") {
    out.push_back(u"nn");
    // A single "n" is offered at the end of the word or where the next token's typed letters keep
    // it apart. Before a vowel or "y" it would merge with them into a syllable such as "ni" or
    // "nya", so "nn" remains the sole choice.
    bool single = next == nullptr;
    if (next && !next->Romaji.empty()) {
      char16_t first = next->Romaji.front();
      single = first == u'n' || (next->Kana != u"っ" && IsConsonant(first) && first != u'y');
    }
    if (single) out.push_back(u"n");
    return out;
  }
  // っ is typed by doubling the first consonant of what follows, so the choices come from the next
  // kana's spellings without repeats: ち gives "c" and "t", while しょ gives just "s" for both "sho"
  // and "syo". If the next kana is not in the table, the letters as typed are kept.
  if (t.Kana == u"っ") {
    if (next) {
      if (auto it = spellings.find(next->Kana); it != spellings.end()) {
        for (const auto& s : it->second) {
          char16_t first = s.front();
          if (!IsConsonant(first) || first == u'n') continue;
          std::u16string letter(1, first);
          if (std::find(out.begin(), out.end(), letter) == out.end()) out.push_back(std::move(letter));
        }
        return out;
      }
    }
    out.push_back(t.Romaji);
    return out;
  }
  if (auto it = spellings.find(t.Kana); it != spellings.end()) return it->second;
  out.push_back(t.Romaji);
  return out;
}

// Combines the options of all tokens depth first, the last token varying fastest. "shin" gives
// "shinn", "shin", "sinn" and "sin" when the limit allows four. A word that cannot be read to its
// end is returned as its own single spelling.
std::vector<std::u16string> RomajiDetector::SpellingVariants(std::u16string_view canonical, size_t limit) const {
  auto analysis = AnalyzeWord(canonical);
  if (!analysis->IsValid || !analysis->Partial.empty()) return {std::u16string(canonical)};
  const auto& tokens = analysis->Tokens;
  std::vector<std::vector<std::u16string>> options;
  options.reserve(tokens.size());
  for (size_t i = 0; i < tokens.size(); ++i) options.push_back(OptionsFor(tokens, i));

  std::vector<std::u16string> result;
  std::u16string spelling;
  auto walk = [&](auto& self, size_t index) -> void {
    // The number of combinations multiplies with every token, so the limit is checked during the
    // walk to stop it early instead of trimming a finished list.
    if (result.size() >= limit) return;
    if (index == tokens.size()) {
      result.push_back(spelling);
      return;
    }
    for (const auto& option : options[index]) {
      if (result.size() >= limit) return;
      spelling += option;
      self(self, index + 1);
      // Takes the option off again, so the next one is added to the same prefix.
      spelling.resize(spelling.size() - option.size());
    }
  };
  walk(walk, 0);
  // The limit may cut off the word's own spelling: "shin" with a limit of 1 yields "shinn", and
  // "shin" is then put in front. The result can thus hold one more than the limit.
  if (std::find(result.begin(), result.end(), canonical) == result.end())
    result.insert(result.begin(), std::u16string(canonical));
  return result;
}

// Rewrites "c" as "k" before "a", "o" or "u", so "cocoa" becomes "kokoa", which word mode can
// read. A "c" before "h", "i" or "e" is left alone, and the length does not change, so positions
// still match the input.
std::u16string RomajiDetector::ReadCRow(std::u16string_view letters) {
  std::u16string out(letters);
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i] == u'c' && (out[i + 1] == u'a' || out[i + 1] == u'o' || out[i + 1] == u'u')) out[i] = u'k';
  }
  return out;
}

}  // namespace vastrel
