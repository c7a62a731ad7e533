/*
 * Repairs romaji letters that contain one slip and judges whether letters spell known Japanese.
 * The constructor builds a word set from the function words, the readings and conjugated stems;
 * the const methods then share it. Fix finds where the reading fails, tries single-letter edits
 * around that place, and keeps those that read through and put the edited place inside a known
 * word. Segment prices each result by its cheapest split into words, and the best one is returned
 * only if it is clear of its rival and beats the letters left as they are.
 */
#include "core/composition/RomajiTypoCorrector.h"

#include <algorithm>
#include <cfloat>

#include "core/composition/DictionarySource.h"
#include "core/composition/RomajiDetector.h"
#include "core/support/Unicode.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

// These serve twice: as entries in the word set, and as the set Segment consults to price them at
// 0.8 and to accept even a single kana as a real word. Repeated entries do no harm, since both
// uses go through a set.
const std::vector<std::u16string> kFunctionWords = {
    u"は", u"が", u"を", u"に", u"で", u"と", u"も", u"へ", u"の", u"や", u"か", u"ね",
    u"よ", u"な", u"わ", u"さ", u"ぞ", u"ぜ", u"だ", u"です", u"でし", u"でしょ",
    u"ます", u"まし", u"ませ", u"ましょ", u"た", u"て", u"で", u"だっ", u"ない",
    u"なかっ", u"なく", u"なけれ", u"たい", u"たく", u"たかっ", u"れる", u"れ",
    u"られ", u"られる", u"せる", u"せ", u"させ", u"させる", u"ば", u"う", u"よう",
    u"ん", u"し", u"する", u"さ", u"しろ", u"すれ", u"して", u"した", u"しない",
    u"こと", u"もの", u"ので", u"から", u"まで", u"より", u"けど", u"けれど",
    u"ながら", u"って", u"という", u"でも", u"ください", u"くださ", u"ちゃ",
    u"じゃ", u"じゃない", u"ちゃう", u"いる", u"い", u"いた", u"いて", u"ある",
    u"あり", u"あっ", u"おり", u"おる", u"ござい", u"ございます", u"だけ", u"しか",
    u"ほど", u"くらい", u"ぐらい", u"など", u"なら", u"たら", u"だら", u"たり",
    u"だり", u"ずつ", u"そう", u"らしい", u"みたい", u"ほう", u"とき", u"ところ",
    u"ため", u"はず", u"わけ", u"ました", u"ません", u"ましょう",
    u"ませんでした", u"でした", u"でしょう", u"ている", u"ていた", u"てい",
    u"てる", u"てた", u"ちゃった", u"なかった", u"たかった", u"ないで",
    u"なくて", u"られた", u"れた", u"ください", u"でしょうか", u"ですか",
    u"ますか", u"ですね", u"ますね", u"ですよ", u"ますよ"};

// The prior of each kind of edit: how likely that slip of the fingers is.
constexpr double kSubstitution = 0.3;
// Priors are added to a split's cost, so a lower number means a likelier slip. The names tell the
// edit made to the letters, not the slip: a deletion removes a letter typed too many, an insertion
// supplies one that was missed.
constexpr double kDeletion = 0.5;
constexpr double kTransposition = 0.3;
constexpr double kVowelInsertion = 0.3;
constexpr double kConsonantInsertion = 0.8;
// Below this margin two different readings are too close to choose between.
constexpr double kAmbiguity = 0.2;

bool Contains(std::u16string_view s, char16_t c) { return s.find(c) != std::u16string_view::npos; }

}  // namespace

const std::vector<std::u16string>& RomajiTypoCorrector::FunctionWords() { return kFunctionWords; }

// Built on the first call and shared from then on; the language makes that first call safe between
// threads.
const U16Set& RomajiTypoCorrector::Function() {
  static const U16Set set(kFunctionWords.begin(), kFunctionWords.end());
  return set;
}

// Keyed by the last kana of a verb's dictionary form, with the other four kana its stem can end
// in. う turns to わ and not あ: かう gives かわ.
const std::map<char16_t, std::u16string>& RomajiTypoCorrector::Rows() {
  static const std::map<char16_t, std::u16string> rows = {
      {u'う', u"わいえお"}, {u'く', u"かきけこ"}, {u'ぐ', u"がぎげご"}, {u'す', u"さしせそ"}, {u'つ', u"たちてと"},
      {u'ぬ', u"なにねの"}, {u'ぶ', u"ばびべぼ"}, {u'む', u"まみめも"}, {u'る', u"らりれろ"},
  };
  return rows;
}

// Each adjacent pair is listed from both sides, so a lookup from either key finds the other. Keep
// it that way when changing an entry.
const std::map<char16_t, std::u16string>& RomajiTypoCorrector::Neighbors() {
  static const std::map<char16_t, std::u16string> keys = {
      {u'q', u"wa"},   {u'w', u"qeas"},   {u'e', u"wrsd"},   {u'r', u"etdf"},   {u't', u"ryfg"},
      {u'y', u"tugh"}, {u'u', u"yihj"},   {u'i', u"uojk"},   {u'o', u"ipkl"},   {u'p', u"ol"},
      {u'a', u"qwsz"}, {u's', u"weadzx"}, {u'd', u"erfsxc"}, {u'f', u"rtdgcv"}, {u'g', u"tyfhvb"},
      {u'h', u"yugjbn"}, {u'j', u"uihknm"}, {u'k', u"iojlm"}, {u'l', u"opk"},
      {u'z', u"asx"},  {u'x', u"zsdc"},   {u'c', u"xdfv"},   {u'v', u"cfgb"},   {u'b', u"vghn"},
      {u'n', u"bhjm"}, {u'm', u"njk"},
  };
  return keys;
}

namespace {

// A character without an entry, such as "-", has no neighbors, so callers can search the result
// without a check. The view points into a table that lives as long as the program.
std::u16string_view NeighborsOf(char16_t c) {
  const auto& keys = RomajiTypoCorrector::Neighbors();
  auto it = keys.find(c);
  return it == keys.end() ? std::u16string_view() : std::u16string_view(it->second);
}

}  // namespace

RomajiTypoCorrector RomajiTypoCorrector::Load(std::shared_ptr<const RomajiDetector> romaji) {
  return RomajiTypoCorrector(std::move(romaji), DictionarySource::ReadEmbedded("readings.txt"));
}

RomajiTypoCorrector::RomajiTypoCorrector(std::shared_ptr<const RomajiDetector> romaji, std::u16string_view readings)
    : romaji_(std::move(romaji)) {
  for (const auto& w : kFunctionWords) Add(w);
  // A line is a word, then optionally a tab and its kind; further fields are ignored. The word is
  // added even when there is no kind, and only a kind brings conjugated forms.
  ForEachLine(readings, [&](std::u16string_view line) {
    while (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    if (line.empty() || line.front() == u'#') return;
    size_t tab = line.find(u'\t');
    std::u16string_view first = line.substr(0, tab);
    Add(first);
    if (tab == std::u16string_view::npos) return;
    std::u16string_view second = line.substr(tab + 1);
    second = second.substr(0, second.find(u'\t'));
    AddConjugations(first, second);
  });
}

// All words must enter here, because maxLength_ bounds the pieces Segment tries: a longer word
// added another way would never be matched.
void RomajiTypoCorrector::Add(std::u16string_view word) {
  if (word.empty()) return;
  if (words_.emplace(word).second) maxLength_ = std::max(maxLength_, word.size());
}

// Adds the stems that endings attach to, not whole conjugated forms, because endings such as た, ない
// and ます are function words of their own. An unknown kind, or a word whose last kana does not fit
// its kind, adds nothing.
void RomajiTypoCorrector::AddConjugations(std::u16string_view word, std::u16string_view kind) {
  if (word.size() < 2) return;
  const std::u16string stem(word.substr(0, word.size() - 1));
  auto add = [&](std::u16string_view base, std::u16string_view ending) {
    std::u16string form(base);
    form += ending;
    Add(form);
  };
  // たべる adds たべ, and Segment can then split たべた as たべ and た.
  if (kind == u"v1") {
    if (word.ends_with(u"る")) Add(stem);
  } else if (kind == u"i") {
    if (!word.ends_with(u"い")) return;
    // たかい adds たかく, たかかっ, たかけれ, たかさ and たかそう.
    for (const char16_t* ending : {u"く", u"かっ", u"けれ", u"さ", u"そう"}) add(stem, ending);
    if (word == u"いい")
      for (const char16_t* form : {u"よく", u"よかっ", u"よけれ"}) Add(form);
  } else if (kind == u"vk") {
    // Two kana are dropped here and not one, since the syllable before る changes too: くる gives き
    // and こ.
    if (!word.ends_with(u"くる")) return;
    for (const char16_t* ending : {u"き", u"こ", u"く", u"くれ"}) add(word.substr(0, word.size() - 2), ending);
  } else if (kind == u"vs") {
    if (!word.ends_with(u"する")) return;
    for (const char16_t* ending : {u"し", u"さ", u"せ", u"すれ", u"しろ"}) add(word.substr(0, word.size() - 2), ending);
  } else if (kind.starts_with(u"v5")) {
    // The four row kana come first for each verb of this family: かく gives かか, かき, かけ and かこ. The
    // branches below add the form used before た or だ.
    auto row = Rows().find(word.back());
    if (row == Rows().end()) return;
    for (char16_t kana : row->second) add(stem, std::u16string_view(&kana, 1));
    // よむ gives よん, かく gives かい and とる gives とっ. "v5k-s" is matched by its full name among the っ
    // kinds, so it does not get the い of "v5k".
    if (kind == u"v5b" || kind == u"v5n" || kind == u"v5m") {
      add(stem, u"ん");
    } else if (kind == u"v5g" || kind == u"v5k") {
      add(stem, u"い");
    } else if (kind == u"v5r" || kind == u"v5t" || kind == u"v5u" || kind == u"v5aru" || kind == u"v5k-s" ||
               kind == u"v5r-i" || kind == u"v5u-s") {
      add(stem, u"っ");
    }
    // This kind needs い on top of the っ added above: くださる gives both くださっ and ください.
    if (kind == u"v5aru") add(stem, u"い");
  }
}

// Answers the index of the first letter that fragment mode cannot read, or -1. Once typing is
// final, an unfinished tail counts as unreadable too: "kak" gives 3 - 1 = 2, while "kan" gives -1
// because its "n" can stand for ん.
int RomajiTypoCorrector::FirstUnreadable(std::u16string_view letters, bool final) const {
  auto a = romaji_->Analyze(letters, false, true);
  if (!a->IsValid) return static_cast<int>(a->ReadLength());
  if (final && !a->Partial.empty() && a->Partial != u"n") return static_cast<int>(letters.size() - a->Partial.size());
  return -1;
}

// best[e] is the lowest cost of covering the first e kana and back[e] is where the last piece of
// that cover starts. Flag tells whether the piece over the kana at `at` is a convincing word.
RomajiTypoCorrector::Segmentation RomajiTypoCorrector::Segment(std::u16string_view kana, int at) const {
  const size_t n = kana.size();
  std::vector<double> best(n + 1, DBL_MAX);
  std::vector<size_t> back(n + 1, 0);
  best[0] = 0;
  const U16Set& function = Function();
  for (size_t e = 1; e <= n; ++e) {
    // The lower bound of 1 keeps single kana in play, and a single kana always has a price. So
    // each position can be reached and best[n] is finite.
    for (size_t l = std::max<size_t>(1, std::min(e, maxLength_)); l >= 1; --l) {
      std::u16string_view piece = kana.substr(e - l, l);
      double cost;
      if (words_.find(piece) != words_.end()) {
        // Fewer, longer words come out cheaper: たべ and た cost 1.0 + 0.8 = 1.8, while three unknown
        // kana cost 9.0.
        cost = function.find(piece) != function.end() ? 0.8 : (l >= 2 ? 1.0 : 1.5);
      } else if (l == 1) {
        // ー and っ belong to the sound around them, so a stray one is cheap; any other unknown
        // character costs 3.0, including a letter left unread.
        cost = (piece[0] == u'ー' || piece[0] == u'っ') ? 0.5 : 3.0;
      } else {
        continue;
      }
      // Strictly less: on equal cost the longer piece, tried first, stays.
      if (best[e - l] + cost < best[e]) {
        best[e] = best[e - l] + cost;
        back[e] = e - l;
      }
    }
  }
  Segmentation result{best[n], false};
  // A negative place asks for the cost alone.
  if (at < 0) {
    result.Flag = true;
    return result;
  }
  const size_t pos = static_cast<size_t>(at);
  for (size_t e = n; e > 0; e = back[e]) {
    if (back[e] <= pos && pos < e) {
      std::u16string_view piece = kana.substr(back[e], e - back[e]);
      // A one-kana dictionary word proves little, so it does not count unless it is a function
      // word.
      result.Flag = words_.find(piece) != words_.end() && (piece.size() >= 2 || function.find(piece) != function.end());
      break;
    }
  }
  return result;
}

bool RomajiTypoCorrector::IsCommonJapanese(std::u16string_view letters) const {
  auto a = romaji_->Analyze(ToLowerInvariant(letters), false, true);
  if (!a->IsValid || (!a->Partial.empty() && a->Partial != u"n")) return false;
  std::u16string kana = a->Kana();
  if (a->Partial == u"n") kana += u"ん";
  if (kana.size() < 2) return false;
  // Asks for at most 0.5 of cost per kana. です passes with 0.8 against 1.0; two unknown kana would
  // cost 6.0 against the same 1.0.
  return static_cast<double>(kana.size()) * 0.5 >= Segment(kana, -1).Cost;
}

bool RomajiTypoCorrector::IsOneWord(std::u16string_view letters) const {
  if (letters.find(u'-') != std::u16string_view::npos) return IsOneWordWithLongVowels(letters);
  auto a = romaji_->Analyze(ToLowerInvariant(letters), false, true);
  if (!a->IsValid || (!a->Partial.empty() && a->Partial != u"n")) return false;
  std::u16string kana = a->Kana();
  if (a->Partial == u"n") kana += u"ん";
  // The whole kana must be one entry; a row of known words does not count, unlike in
  // IsCommonJapanese.
  return IsWord(kana);
}

// The composition types "-" after a syllable as the long-vowel mark ("ki-" is きー).
bool RomajiTypoCorrector::IsOneWordWithLongVowels(std::u16string_view letters) const {
  // Reads the stretches between dashes one by one and joins them with ー. "ki-" reads き, adds ー and
  // looks up きー.
  std::u16string kana;
  for (size_t i = 0; i < letters.size();) {
    size_t dash = letters.find(u'-', i);
    if (dash == std::u16string_view::npos) dash = letters.size();
    if (dash > i) {
      auto a = romaji_->Analyze(ToLowerInvariant(letters.substr(i, dash - i)), false, true);
      if (!a->IsValid || !a->Partial.empty()) return false;
      kana += a->Kana();
    }
    // The last stretch has no dash after it, so the loop must end before another ー is added.
    if (dash == letters.size()) break;
    // ー needs a syllable to lengthen, so a leading dash or two in a row is refused.
    if (kana.empty() || kana.back() == u'ー') return false;
    kana += u'ー';
    i = dash + 1;
  }
  return IsWord(kana);
}

// Reads the letters and turns the edit's letter index into a kana index for Segment. With "kanji"
// and an edit at 3, "ka" ends at 2 and "n" at 3, so "ji", ending at 5, is the first token past it
// and the answer is 2, じ.
std::u16string RomajiTypoCorrector::KanaOf(std::u16string_view letters, bool final, size_t editAt, int* at) const {
  auto a = romaji_->Analyze(letters, false, true);
  std::u16string kana;
  size_t read = 0;
  bool found = false;
  for (const auto& t : a->Tokens) {
    read += t.Romaji.size();
    if (!found && read > editAt) {
      *at = static_cast<int>(kana.size());
      found = true;
    }
    kana += t.Kana;
  }
  if (final && a->Partial == u"n") kana += u"ん";
  // An edit in the unfinished tail belongs to no token, so the last kana stands in, which is the ん
  // just added if there is one.
  if (!found) *at = static_cast<int>(kana.size()) - 1;
  return kana;
}

std::optional<RomajiFix> RomajiTypoCorrector::Fix(std::u16string_view letters, bool final) const {
  const int u = FirstUnreadable(letters, final);
  // -1 means there is nothing to repair. At 0 not even the first syllable reads, and no edit is
  // tried there.
  if (u <= 0) return std::nullopt;
  const size_t len = letters.size();
  const size_t unreadable = static_cast<size_t>(u);
  // While typing, wait until two letters after the slip give it some context.
  if (!final && len - unreadable - 1 < 2) return std::nullopt;

  // Only a final call gets here, with one dangling last letter. It is dropped if it repeats the
  // letter before or lies next to it on the keyboard: "desuy" becomes "desu", as "y" is beside
  // "u". Whatever the outcome, no other edits are tried.
  if (unreadable == len - 1 && romaji_->Analyze(letters, false, true)->IsValid) {
    const char16_t last = letters[len - 1];
    const char16_t before = letters[len - 2];
    if (last != before && !Contains(NeighborsOf(last), before)) return std::nullopt;
    std::u16string right(letters.substr(0, len - 1));
    std::u16string kana = romaji_->ConvertLenient(right, true);
    if (!Segment(kana, static_cast<int>(kana.size()) - 1).Flag) return std::nullopt;
    return RomajiFix{std::u16string(letters), std::move(right), std::move(kana)};
  }

  struct Candidate {
    std::u16string Letters;
    double Prior;
    size_t At;
  };
  std::vector<Candidate> candidates;
  U16Map<size_t> index;
  auto consider = [&](std::u16string&& edited, size_t at, double prior) {
    // An edit counts only if the whole text then reads, not just the part around the slip.
    if (FirstUnreadable(edited, final) != -1) return;
    // Different edits can give the same letters, as deleting either of a double letter does. One
    // entry is kept with the likeliest edit's prior and place; otherwise the two would compete
    // with each other.
    if (auto it = index.find(edited); it != index.end()) {
      Candidate& known = candidates[it->second];
      if (known.Prior <= prior) return;
      known.Prior = prior;
      known.At = at;
      return;
    }
    // The key must be copied before the letters are moved into the candidate.
    index.emplace(edited, candidates.size());
    candidates.push_back({std::move(edited), prior, at});
  };

  const std::u16string original(letters);
  // The slip may lie before the place where reading failed, so the window runs from two letters
  // before it to two after: a failure at 4 in 7 letters tries 2 to 6. Starting at 1 or later also
  // keeps the look at the previous letter in range.
  const size_t from = std::max<size_t>(1, unreadable >= 2 ? unreadable - 2 : 0);
  const size_t to = std::min(len, unreadable + 2);
  for (size_t i = from; i <= to; ++i) {
    // At i == len there is no letter to change, and only the insertions below apply, which append.
    if (i < len) {
      const char16_t c = letters[i];
      const char16_t p = letters[i - 1];
      const bool hasNext = i + 1 < len;
      const char16_t x = hasNext ? letters[i + 1] : u'\0';
      const std::u16string_view near = NeighborsOf(c);
      for (char16_t key : near) {
        std::u16string edited = original;
        edited[i] = key;
        consider(std::move(edited), i, kSubstitution);
      }
      // A letter is taken as extra only if it doubles the one before or sits beside a neighboring
      // letter on the keyboard, as when a finger brushes two keys.
      if (c == p || Contains(near, p) || (hasNext && Contains(near, x))) {
        std::u16string edited = original;
        edited.erase(i, 1);
        consider(std::move(edited), i, kDeletion);
      }
      // Swapping two equal letters would change nothing.
      if (hasNext && x != c) {
        std::u16string edited = original;
        std::swap(edited[i], edited[i + 1]);
        consider(std::move(edited), i, kTransposition);
      }
    }
    for (char16_t key = u'a'; key <= u'z'; ++key) {
      std::u16string edited = original;
      edited.insert(edited.begin() + static_cast<std::ptrdiff_t>(i), key);
      consider(std::move(edited), i, IsVowel(key) ? kVowelInsertion : kConsonantInsertion);
    }
  }
  if (candidates.empty()) return std::nullopt;

  struct Scored {
    size_t Index;
    std::u16string Kana;
    double Total;
  };
  std::vector<Scored> kept;
  for (size_t k = 0; k < candidates.size(); ++k) {
    int at = -1;
    std::u16string kana = KanaOf(candidates[k].Letters, final, candidates[k].At, &at);
    Segmentation s = Segment(kana, at);
    // An edit that merely reads is not enough: the place it touched must fall inside a known word.
    if (s.Flag) kept.push_back({k, std::move(kana), s.Cost + candidates[k].Prior});
  }
  if (kept.empty()) return std::nullopt;
  // A stable sort keeps equal totals in the order they were tried, so the same letters get the
  // same answer each time.
  std::stable_sort(kept.begin(), kept.end(), [](const Scored& a, const Scored& b) { return a.Total < b.Total; });
  // Two close candidates are no conflict when they read as the same kana; with different kana, no
  // fix is better than a guess.
  if (kept.size() >= 2 && kept[1].Total - kept[0].Total < kAmbiguity && kept[1].Kana != kept[0].Kana)
    return std::nullopt;
  // Unread letters stay in the kana here and cost 3.0 each: かxyz is 0.8 + 9.0 = 9.8. A fix must
  // come out strictly cheaper, its prior included.
  const double baseline = Segment(romaji_->ConvertLenient(letters, final), -1).Cost;
  if (!(kept[0].Total < baseline)) return std::nullopt;
  return RomajiFix{original, candidates[kept[0].Index].Letters, kept[0].Kana};
}

}  // namespace vastrel
