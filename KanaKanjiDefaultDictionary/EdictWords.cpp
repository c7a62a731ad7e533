#include "KanaKanjiDefaultDictionary/EdictWords.h"

#include <unicode/normalizer2.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "ConverterUtils/CharacterUtils.h"
#include "KanaKanjiDefaultDictionary/IpadicImporter.h"
#include "KanaKanjiDefaultDictionary/IpadicMapping.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataStore.h"
#include "KanaKanjiEngine/DictionaryStore/MappedFile.h"

namespace kanakanji::edict {

namespace fs = std::filesystem;

std::u16string nfkc(std::u16string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n = icu::Normalizer2::getNFKCInstance(status);
  if (U_FAILURE(status)) return std::u16string(text);
  const icu::UnicodeString u(false, text.data(), static_cast<int32_t>(text.size()));
  const icu::UnicodeString out = n->normalize(u, status);
  if (U_FAILURE(status)) return std::u16string(text);
  return std::u16string(out.getBuffer(), static_cast<size_t>(out.length()));
}

namespace {

using ipadic::isHiragana;
using ipadic::isKanji;
using ipadic::kanjiKey;

// The comma-separated tags of each parenthesised group at the start of `segment` ("(n,vs) (uk) ...");
// braced field tags ({comp}) are passed over.
std::vector<std::u16string_view> leadingTags(std::u16string_view segment) {
  std::vector<std::u16string_view> tags;
  size_t i = 0;
  while (true) {
    while (i < segment.size() && segment[i] == u' ') ++i;
    if (i == segment.size() || (segment[i] != u'(' && segment[i] != u'{')) break;
    const size_t close = segment.find(segment[i] == u'(' ? u')' : u'}', i);
    if (close == std::u16string_view::npos) break;
    if (segment[i] == u'(') {
      const std::u16string_view group = segment.substr(i + 1, close - i - 1);
      size_t from = 0;
      for (size_t j = 0; j <= group.size(); ++j) {
        if (j == group.size() || group[j] == u',') {
          tags.push_back(group.substr(from, j - from));
          from = j + 1;
        }
      }
    }
    i = close + 1;
  }
  return tags;
}

bool has(const std::vector<std::u16string_view>& tags, std::u16string_view tag) {
  return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// Each class's feature string in ipadic's id files, in WordClass order.
constexpr std::u16string_view kFeatures[kWordClassCount] = {
    u"名詞,一般,*,*,*,*,*", u"名詞,サ変接続,*,*,*,*,*", u"名詞,形容動詞語幹,*,*,*,*,*", u"副詞,一般,*,*,*,*,*",
    u"名詞,副詞可能,*,*,*,*,*", u"名詞,接尾,一般,*,*,*,*", u"接頭詞,名詞接続,*,*,*,*,*",
    u"名詞,接尾,助数詞,*,*,*,*"};

// An honorific お or ご before a kanji (お茶, ご飯).
bool hasKanaPrefix(std::u16string_view s) { return s.size() >= 2 && (s[0] == u'お' || s[0] == u'ご') && isKanji(s[1]); }

// edict's marks of a spelling that is not the word's main one.
constexpr std::u16string_view kVariantMarks[] = {u"iK", u"oK", u"ik", u"ok", u"io"};

// The verb or adjective classes a phrase's tags give, and the kana its reading ends with in each.
struct EndTag {
  std::u16string_view tag;
  PhraseEnd end;
  std::u16string_view ending;
};
constexpr EndTag kEndTags[] = {
    {u"v1", PhraseEnd::kIchidan, u"ル"},    {u"v5r", PhraseEnd::kGodanRu, u"ル"},    {u"v5r-i", PhraseEnd::kGodanRu, u"ル"},
    {u"v5k", PhraseEnd::kGodanKu, u"ク"},   {u"v5k-s", PhraseEnd::kGodanIku, u"ク"}, {u"v5s", PhraseEnd::kGodanSu, u"ス"},
    {u"v5u", PhraseEnd::kGodanU, u"ウ"},    {u"v5t", PhraseEnd::kGodanTsu, u"ツ"},   {u"v5m", PhraseEnd::kGodanMu, u"ム"},
    {u"v5g", PhraseEnd::kGodanGu, u"グ"},   {u"v5b", PhraseEnd::kGodanBu, u"ブ"},    {u"v5n", PhraseEnd::kGodanNu, u"ヌ"},
    {u"vs-i", PhraseEnd::kSuru, u"スル"},   {u"vk", PhraseEnd::kKuru, u"クル"},      {u"adj-i", PhraseEnd::kAdjective, u"イ"},
};

bool isIRow(char16_t c) { return std::u16string_view(u"イキギシジチヂニヒビピミリ").find(c) != std::u16string_view::npos; }

}  // namespace

bool phraseReadingLongEnough(std::u16string_view surface, std::u16string_view reading) {
  if (reading.size() >= kPhraseReadingMin) return true;
  return reading.size() + 1 == kPhraseReadingMin && std::count_if(surface.begin(), surface.end(), isKanji) >= 2;
}

namespace {

// The rest of parseEdictLine for a set phrase: its class from how it ends, then its spelling.
std::optional<EdictWord> parsePhrase(EdictWord word, const std::vector<std::u16string_view>& tags, Skip& why) {
  if (has(tags, u"uk")) {
    why = Skip::kUsuallyKana;
    return std::nullopt;
  }
  word.phrase = true;
  if (has(tags, u"vs")) word.wordClass = WordClass::kSuruNoun;
  else if (has(tags, u"adj-na")) word.wordClass = WordClass::kNaAdjective;
  else if (has(tags, u"n") || has(tags, u"n-adv") || has(tags, u"n-t")) word.wordClass = WordClass::kNoun;
  else if (has(tags, u"adv")) word.wordClass = WordClass::kAdverb;  // 藪から棒に
  else {
    const EndTag* found = nullptr;
    for (const auto& e : kEndTags) {
      if (has(tags, e.tag)) found = &e;
    }
    if (found) {
      // A verb phrase whose spelling is not the dictionary form its tag names (a conjugated form,
      // or 来る written くる) has no class to join with.
      if (!word.reading.ends_with(found->ending) || (found->end == PhraseEnd::kKuru && !word.surface.ends_with(u"来る"))) {
        why = Skip::kClass;
        return std::nullopt;
      }
      word.end = found->end;
      if (word.end == PhraseEnd::kAdjective && word.reading.size() >= 2 && isIRow(word.reading[word.reading.size() - 2]))
        word.end = PhraseEnd::kAdjectiveI;  // 美しい's class, not 高い's
    } else if (std::any_of(tags.begin(), tags.end(), [](auto t) { return t.starts_with(u"v") || t.starts_with(u"adj-i"); })) {
      why = Skip::kClass;  // a class without a plain ipadic one (v5u-s, vs-s, v5aru, adj-ix)
      return std::nullopt;
    }
    // Otherwise a whole saying (幸か不幸か, 否が応でも) that joins its neighbours as a noun does.
  }
  const auto& s = word.surface;
  const bool plain = std::all_of(s.begin(), s.end(), ipadic::isKanjiOrKana);
  // A phrase led by a particle (を基にして) is a span of a sentence, not a phrase people type whole.
  const bool particleLed = s.size() >= 2 && std::u16string_view(u"をにがはでともへのや").find(s[0]) != std::u16string_view::npos &&
                           isKanji(s[1]);
  if (!phraseReadingLongEnough(s, word.reading) || !plain || particleLed || std::none_of(s.begin(), s.end(), isKanji) ||
      s.front() == u'々' || !ipadic::surfaceFitsReading(s, word.reading)) {
    why = Skip::kSpelling;
    return std::nullopt;
  }
  why = Skip::kNone;
  return word;
}


// The spelling (NFKC) and reading (katakana) at the head of a line, whatever its tags.
std::optional<std::pair<std::u16string, std::u16string>> spellingOf(std::u16string_view line) {
  const size_t space = line.find(u' ');
  if (space == std::u16string_view::npos || space == 0) return std::nullopt;
  const std::u16string_view rest = line.substr(space + 1);
  if (!rest.starts_with(u'[')) return std::nullopt;
  const size_t close = rest.find(u']');
  if (close == std::u16string_view::npos || close < 2) return std::nullopt;
  return std::pair{nfkc(line.substr(0, space)), ipadic::toKatakana(nfkc(rest.substr(1, close - 1)))};
}

}  // namespace

LineDecoder::LineDecoder() {
  UErrorCode status = U_ZERO_ERROR;
  converter_ = ucnv_open("EUC-JP", &status);
  if (U_FAILURE(status)) throw std::runtime_error("no EUC-JP converter");
  ucnv_setToUCallBack(converter_, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
}

LineDecoder::~LineDecoder() { ucnv_close(converter_); }

std::optional<std::u16string> LineDecoder::decode(std::string_view bytes) {
  ucnv_resetToUnicode(converter_);
  std::u16string out(bytes.size() + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = ucnv_toUChars(converter_, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                                  static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  out.resize(static_cast<size_t>(n));
  return out;
}

bool endsInParticle(std::u16string_view reading, const std::unordered_map<std::u16string, double>& readings) {
  // The one-kana particles that follow a noun.
  static constexpr std::u16string_view kParticles = u"ハガヲニデトモノヘヤ";
  if (reading.size() < 3 || kParticles.find(reading.back()) == std::u16string_view::npos) return false;
  return readings.contains(std::u16string(reading.substr(0, reading.size() - 1)));
}

std::optional<EdictWord> parseEdictLine(std::u16string_view line, Skip* skip, bool* variant, std::u16string* senses) {
  Skip ignored;
  Skip& why = skip ? *skip : ignored;
  why = Skip::kMalformed;
  if (variant) *variant = false;
  if (senses) senses->clear();
  if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
  // SPELLING [READING] /GLOSS/.../
  const size_t space = line.find(u' ');
  if (space == 0 || space == std::u16string_view::npos || line.size() < space + 3 || line.back() != u'/') return std::nullopt;
  const std::u16string_view head = line.substr(0, space);
  std::u16string_view rest = line.substr(space + 1);
  std::u16string_view reading;
  if (rest.front() == u'[') {
    const size_t close = rest.find(u"] ");
    if (close == std::u16string_view::npos || close == 1) return std::nullopt;
    reading = rest.substr(1, close - 1);
    rest = rest.substr(close + 2);
  }
  if (rest.size() < 2 || rest.front() != u'/') return std::nullopt;
  const std::u16string_view body = rest.substr(1, rest.size() - 2);
  std::vector<std::u16string_view> segments;
  for (size_t from = 0, i = 0; i <= body.size(); ++i) {
    if (i == body.size() || body[i] == u'/') {
      segments.push_back(body.substr(from, i - from));
      from = i + 1;
    }
  }
  const bool common = std::find(segments.begin(), segments.end(), u"(P)") != segments.end();
  EdictWord word;
  word.surface = nfkc(head);
  word.reading = ipadic::toKatakana(nfkc(reading.empty() ? head : reading));
  word.common = common;
  if (word.reading.empty() || !std::all_of(word.reading.begin(), word.reading.end(), ipadic::isKatakanaOrLongMark)) {
    if (reading.empty()) why = Skip::kSpelling;  // a head without a reading that is not kana (ＣＤ, ゝ)
    return std::nullopt;
  }

  // The first sense decides: later senses are rarer uses (〇 read ゼロ, "nothing" only in sense 2).
  const auto tags = leadingTags(segments.front());
  if (senses) {
    // The reading and glosses without the spelling's own marks, to match a variant with its main spelling.
    *senses = word.reading + u'\t';
    for (const auto& segment : segments) {
      if (segment == u"(P)") continue;
      std::u16string text(segment);
      for (std::u16string_view mark : kVariantMarks) {
        const std::u16string tag = u"(" + std::u16string(mark) + u") ";
        for (size_t at; (at = text.find(tag)) != std::u16string::npos;) text.erase(at, tag.size());
      }
      *senses += text;
      *senses += u'/';
    }
  }
  if (variant) *variant = std::any_of(std::begin(kVariantMarks), std::end(kVariantMarks), [&](auto m) { return has(tags, m); });
  if (has(tags, u"arch") || has(tags, u"obs") || has(tags, u"obsc") || has(tags, u"rare") || has(tags, u"vulg") ||
      has(tags, u"X")) {
    why = Skip::kObscure;
    return std::nullopt;
  }
  // Set phrases written with kana, or ending in a verb or adjective, are priced from their pieces
  // (parsePhrase, addEdictPhrases); a kanji-only noun (一石二鳥) is a word like any other.
  const bool phraseTag = has(tags, u"exp") || has(tags, u"id") || has(tags, u"proverb") || has(tags, u"yoji");
  const bool nounTag = has(tags, u"vs") || has(tags, u"adj-na") || has(tags, u"n") || has(tags, u"n-adv") ||
                       has(tags, u"n-t") || has(tags, u"adv") || has(tags, u"n-suf") || has(tags, u"pref") ||
                       has(tags, u"ctr");
  if (phraseTag && (!nounTag || std::any_of(word.surface.begin(), word.surface.end(), isHiragana)))
    return parsePhrase(std::move(word), tags, why);
  if (!nounTag && std::any_of(std::begin(kEndTags), std::end(kEndTags), [&](const EndTag& e) { return has(tags, e.tag); })) {
    word.plainVerb = true;
    return parsePhrase(std::move(word), tags, why);
  }
  if (has(tags, u"vs")) word.wordClass = WordClass::kSuruNoun;
  else if (has(tags, u"adj-na")) word.wordClass = WordClass::kNaAdjective;
  else if (has(tags, u"n")) word.wordClass = WordClass::kNoun;
  else if (has(tags, u"n-adv") || has(tags, u"n-t")) word.wordClass = WordClass::kAdverbialNoun;  // 翌朝, 先般
  else if (has(tags, u"adv")) word.wordClass = WordClass::kAdverb;
  // Only when nothing above fits: a row that is also a noun (n,n-suf) joins as a noun.
  else if (has(tags, u"n-suf")) word.wordClass = WordClass::kSuffix;  // 主義 after a noun
  else if (has(tags, u"pref")) word.wordClass = WordClass::kPrefix;   // 超 before a noun
  else if (has(tags, u"ctr")) word.wordClass = WordClass::kCounter;   // 箇所 after a number
  else if (has(tags, u"adj-no")) word.wordClass = WordClass::kNoun;  // 川沿い, which takes の as a noun does
  else {
    why = Skip::kClass;
    return std::nullopt;
  }
  if (has(tags, u"uk")) {
    why = Skip::kUsuallyKana;
    return std::nullopt;
  }
  const auto& s = word.surface;
  const bool plain = std::all_of(s.begin(), s.end(), ipadic::isKanjiOrKana);
  // Numerals are typed as digits (一二 for いちに is nearly always 位置に); a long run of hiragana is
  // a word written partly in kana (中央そろえ), which the kanji spelling or the pieces already give.
  static constexpr std::u16string_view kNumerals = u"〇一二三四五六七八九十百千万億兆";
  const bool numeral = s.find_first_not_of(kNumerals) == std::u16string::npos;
  size_t run = 0, longestRun = 0;
  for (char16_t c : s) longestRun = std::max(longestRun, run = isHiragana(c) ? run + 1 : 0);
  if (s.size() >= 2 && std::all_of(s.begin(), s.end(), ipadic::isKatakanaOrLongMark) && s.front() != u'ー' && s == word.reading) {
    why = Skip::kNone;  // a loanword
    return word;
  }
  // お茶 and ご飯 pass as the kana-prefix spellings of ipadic's 御茶 and 御飯 (see addEdictWords).
  const bool prefixed = hasKanaPrefix(s);
  if (s.size() < 2 || !plain || numeral || std::none_of(s.begin(), s.end(), isKanji) || s.front() == u'々' ||
      !ipadic::surfaceFitsReading(s, word.reading)) {
    why = Skip::kSpelling;
    return std::nullopt;
  }
  if (longestRun > 2 || !(isKanji(s.front()) || prefixed)) {
    // A long noun written with kana between or before its kanji (金のなる木) is a phrase of its
    // words; the reader keeps it only where edict lists no other spelling of it (中央揃え beside
    // 中央そろえ), as for a variant.
    if (word.reading.size() < kPhraseReadingMin) {
      why = Skip::kSpelling;
      return std::nullopt;
    }
    word.phrase = true;
    word.plainNoun = true;
    if (variant) *variant = true;
  }
  why = Skip::kNone;
  return word;
}

void forEachEucJpLine(const fs::path& file, size_t& lines, size_t& undecodable,
                      const std::function<void(const std::u16string& line)>& line) {
  const auto bytes = readWholeFile(file);
  if (!bytes) throw std::runtime_error("cannot read " + file.string());
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  LineDecoder decoder;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = text.substr(start, end - start);
    start = end + 1;
    if (raw.empty()) continue;
    ++lines;
    if (const auto decoded = decoder.decode(raw)) line(*decoded);
    else ++undecodable;
  }
}

EdictSpellings readEdictSpellings(const fs::path& file) {
  struct Group {
    std::vector<std::u16string> common, other;
  };
  std::map<std::pair<std::u16string, std::u16string>, Group> words;  // (reading, glosses without (P)) → spellings
  std::unordered_map<std::u16string, bool> kanaVerbs;  // reading of a common verb → every one is (uk)
  EdictSpellings spellings;
  size_t lines = 0, undecodable = 0;
  forEachEucJpLine(file, lines, undecodable, [&](const std::u16string& line) {
    const auto spelling = spellingOf(line);
    const size_t glosses = line.find(u" /");
    if (!spelling || glosses == std::u16string::npos) return;
    static constexpr std::u16string_view kCommon = u"/(P)/";
    std::u16string meaning = line.substr(glosses + 1);
    const size_t mark = meaning.find(kCommon);
    const bool common = mark != std::u16string::npos;
    if (common) meaning.erase(mark + 1, kCommon.size() - 1);
    // The first sense's markers: "(v5u,vt) (1) (uk) to receive".
    const std::u16string_view first = std::u16string_view(meaning).substr(1, meaning.find(u'/', 1) - 1);
    if (common && (first.starts_with(u"(v1") || first.starts_with(u"(v5"))) {
      const bool usuallyKana = first.find(u"(uk)") != std::u16string_view::npos;
      const auto [it, fresh] = kanaVerbs.try_emplace(spelling->second, usuallyKana);
      if (!fresh) it->second = it->second && usuallyKana;
    }
    if (std::any_of(spelling->first.begin(), spelling->first.end(), ipadic::isKanji)) {
      if (common) spellings.common.emplace_back(spelling->first, spelling->second);
      spellings.listed.insert(spelling->first + u'\t' + spelling->second);
      if (!common && first.starts_with(u"(n") && first.find(u"(uk)") != std::u16string_view::npos) {
        spellings.usuallyKanaNouns.insert(spelling->first + u'\t' + spelling->second);
      }
    }
    auto& group = words[{spelling->second, std::move(meaning)}];
    (common ? group.common : group.other).push_back(spelling->first);
  });
  std::sort(spellings.common.begin(), spellings.common.end());
  spellings.common.erase(std::unique(spellings.common.begin(), spellings.common.end()), spellings.common.end());
  for (const auto& [meaning, group] : words) {
    for (const auto& other : group.other) {
      if (std::none_of(other.begin(), other.end(), ipadic::isKanji)) continue;
      for (const auto& common : group.common) {
        if (common != other) spellings.variants.push_back({other, common, meaning.first});
      }
    }
  }
  std::sort(spellings.variants.begin(), spellings.variants.end());
  spellings.variants.erase(std::unique(spellings.variants.begin(), spellings.variants.end()), spellings.variants.end());
  for (const auto& [reading, usuallyKana] : kanaVerbs) {
    if (usuallyKana && reading.size() >= 3) spellings.kanaVerbReadings.insert(reading);
  }
  return spellings;
}

std::vector<EdictWord> readEdictWords(const fs::path& file, EdictReadReport* report) {
  EdictReadReport ignored;
  EdictReadReport& r = report ? *report : ignored;
  struct Kept {
    bool common = false;  // (P) on any of its lines
    bool phrase = false;
    PhraseEnd end = PhraseEnd::kNone;
    bool plainNoun = false;
    bool plainVerb = false;
  };
  std::map<std::tuple<std::u16string, std::u16string, WordClass>, Kept> words;
  std::vector<std::pair<EdictWord, std::u16string>> variants;  // with their reading TAB glosses
  std::unordered_set<std::u16string> mainSpellings;           // reading TAB glosses
  std::unordered_map<std::u16string, std::vector<std::u16string>> usuallyKana;  // (uk) spelling → readings
  auto keep = [&](EdictWord word) {
    const auto [it, inserted] = words.try_emplace({word.surface, word.reading, word.wordClass}, Kept{word.common, word.phrase, word.end, word.plainNoun, word.plainVerb});
    if (!inserted) {
      ++r.duplicates;
      it->second.common = it->second.common || word.common;
      // A spelling listed both as a plain word and as a phrase is the plain word.
      if (!word.phrase) it->second = {it->second.common, false, PhraseEnd::kNone, false, false};
    }
  };
  forEachEucJpLine(file, r.lines, r.undecodable, [&](const std::u16string& line) {
    Skip why = Skip::kNone;
    bool variant = false;
    std::u16string senses;  // reading TAB glosses
    auto word = parseEdictLine(line, &why, &variant, &senses);
    // A main spelling counts as listed even when it gives no word itself ((uk), archaic).
    if (!variant && !senses.empty()) mainSpellings.insert(senses);
    if (!word) {
      ++r.skipped[static_cast<size_t>(why)];
      if (why == Skip::kUsuallyKana) {
        // A common one (怪我, (P)) is written in kanji often enough.
        if (auto uk = spellingOf(line); uk && std::any_of(uk->first.begin(), uk->first.end(), isKanji) &&
                                         line.find(u"/(P)/") == std::u16string::npos)
          usuallyKana[uk->first].push_back(std::move(uk->second));
      }
      return;
    }
    // Only phrases are held back; the variants of plain words pay the writing penalties instead.
    if (variant && word->phrase) {
      variants.emplace_back(std::move(*word), std::move(senses));
      return;
    }
    keep(std::move(*word));
  });
  // A phrase edict marks irregular or outdated (嫌が応でも) stays out when its main spelling, with the
  // same reading and glosses, is listed (否が応でも); alone it is the only spelling there is.
  for (auto& [word, meaning] : variants) {
    if (mainSpellings.contains(meaning)) ++r.skipped[static_cast<size_t>(Skip::kVariant)];
    else keep(std::move(word));
  }
  // A phrase that writes in kanji a word edict says is written in kana and does not mark common
  // (兎や角言う) is not what people type: whole it would turn their kana into those kanji.
  auto writesUsuallyKana = [&](const std::u16string& surface, const std::u16string& reading) {
    for (size_t i = 0; i < surface.size(); ++i) {
      for (size_t k = 1; i + k <= surface.size(); ++k) {
        const auto it = usuallyKana.find(surface.substr(i, k));
        if (it == usuallyKana.end()) continue;
        for (const auto& r : it->second) {
          if (reading.find(r) != std::u16string::npos) return true;
        }
      }
    }
    return false;
  };
  for (auto it = words.begin(); it != words.end();) {
    if (it->second.phrase && writesUsuallyKana(std::get<0>(it->first), std::get<1>(it->first))) {
      ++r.skipped[static_cast<size_t>(Skip::kUsuallyKana)];
      it = words.erase(it);
    } else {
      ++it;
    }
  }
  std::vector<EdictWord> out;
  out.reserve(words.size());
  for (const auto& [key, value] : words) {
    out.push_back({std::get<0>(key), std::get<1>(key), std::get<2>(key), value.common, value.phrase, value.end, value.plainNoun, value.plainVerb});
    if (value.phrase) ++r.phrases;
  }
  r.words = out.size();
  return out;
}

ClassIds readClassIds(const fs::path& ipadicFolder) { return ipadic::readClassIdTable(ipadicFolder, kFeatures); }

namespace {

// A form of a verb or adjective class besides its dictionary form: ipadic's conjugation and form
// names, and the kana (katakana) that replace the last `drop` kana of the dictionary form.
struct FormRule {
  PhraseEnd end;
  std::u16string_view conjugation, form;
  size_t drop;
  std::u16string_view ending;
};

// The forms a phrase typed in a sentence ends in: before ない, う, ます, た or て, ば, and the
// imperative. Contracted and literary forms are left out, and so is カ変 (来 reads コ, キ, ク).
const std::vector<FormRule>& phraseFormRules() {
  static const std::vector<FormRule> rules = [] {
    std::vector<FormRule> out;
    // Each 五段 row's kana for 未然形, 未然ウ接続, 連用形, 連用タ接続 (・: サ行 has none), then 仮定形 and 命令ｅ.
    struct Godan {
      PhraseEnd end;
      std::u16string_view conjugation, kana;
    };
    static constexpr Godan kGodan[] = {
        {PhraseEnd::kGodanRu, u"五段・ラ行", u"ラロリッレ"},       {PhraseEnd::kGodanKu, u"五段・カ行イ音便", u"カコキイケ"},
        {PhraseEnd::kGodanIku, u"五段・カ行促音便", u"カコキッケ"}, {PhraseEnd::kGodanSu, u"五段・サ行", u"サソシ・セ"},
        {PhraseEnd::kGodanU, u"五段・ワ行促音便", u"ワオイッエ"},   {PhraseEnd::kGodanTsu, u"五段・タ行", u"タトチッテ"},
        {PhraseEnd::kGodanMu, u"五段・マ行", u"マモミンメ"},       {PhraseEnd::kGodanGu, u"五段・ガ行", u"ガゴギイゲ"},
        {PhraseEnd::kGodanBu, u"五段・バ行", u"バボビンベ"},       {PhraseEnd::kGodanNu, u"五段・ナ行", u"ナノニンネ"}};
    static constexpr std::u16string_view kGodanForms[] = {u"未然形", u"未然ウ接続", u"連用形", u"連用タ接続", u"仮定形", u"命令ｅ"};
    for (const Godan& g : kGodan) {
      for (size_t f = 0; f < std::size(kGodanForms); ++f) {
        const std::u16string_view kana = g.kana.substr(std::min<size_t>(f, 4), 1);
        if (kana != u"・") out.push_back({g.end, g.conjugation, kGodanForms[f], 1, kana});
      }
    }
    static constexpr FormRule kOthers[] = {
        {PhraseEnd::kIchidan, u"一段", u"未然形", 1, u""},
        {PhraseEnd::kIchidan, u"一段", u"連用形", 1, u""},
        {PhraseEnd::kIchidan, u"一段", u"未然ウ接続", 1, u"ヨ"},
        {PhraseEnd::kIchidan, u"一段", u"仮定形", 1, u"レ"},
        {PhraseEnd::kIchidan, u"一段", u"命令ｒｏ", 1, u"ロ"},
        {PhraseEnd::kSuru, u"サ変・スル", u"未然形", 2, u"シ"},
        {PhraseEnd::kSuru, u"サ変・スル", u"連用形", 2, u"シ"},
        {PhraseEnd::kSuru, u"サ変・スル", u"未然レル接続", 2, u"サ"},
        {PhraseEnd::kSuru, u"サ変・スル", u"未然ウ接続", 2, u"シヨ"},
        {PhraseEnd::kSuru, u"サ変・スル", u"仮定形", 2, u"スレ"},
        {PhraseEnd::kSuru, u"サ変・スル", u"命令ｒｏ", 2, u"シロ"},
    };
    out.insert(out.end(), std::begin(kOthers), std::end(kOthers));
    for (const auto& [end, conjugation] : {std::pair{PhraseEnd::kAdjective, std::u16string_view(u"形容詞・アウオ段")},
                                           std::pair{PhraseEnd::kAdjectiveI, std::u16string_view(u"形容詞・イ段")}}) {
      out.push_back({end, conjugation, u"連用テ接続", 1, u"ク"});
      out.push_back({end, conjugation, u"連用タ接続", 1, u"カッ"});
      out.push_back({end, conjugation, u"仮定形", 1, u"ケレ"});
      out.push_back({end, conjugation, u"未然ウ接続", 1, u"カロ"});
    }
    return out;
  }();
  return rules;
}

}  // namespace

PhraseEndIds readPhraseEndIds(const fs::path& ipadicFolder) {
  // In PhraseEnd order from kIchidan: the dictionary form of each verb and adjective class.
  static constexpr std::u16string_view kEndFeatures[kPhraseEndCount - 1] = {
      u"動詞,自立,*,*,一段,基本形,*",             u"動詞,自立,*,*,五段・ラ行,基本形,*",
      u"動詞,自立,*,*,五段・カ行イ音便,基本形,*", u"動詞,自立,*,*,五段・カ行促音便,基本形,*",
      u"動詞,自立,*,*,五段・サ行,基本形,*",       u"動詞,自立,*,*,五段・ワ行促音便,基本形,*",
      u"動詞,自立,*,*,五段・タ行,基本形,*",       u"動詞,自立,*,*,五段・マ行,基本形,*",
      u"動詞,自立,*,*,五段・ガ行,基本形,*",       u"動詞,自立,*,*,五段・バ行,基本形,*",
      u"動詞,自立,*,*,五段・ナ行,基本形,*",       u"動詞,自立,*,*,サ変・スル,基本形,する",
      u"動詞,自立,*,*,カ変・来ル,基本形,*",       u"形容詞,自立,*,*,形容詞・アウオ段,基本形,*",
      u"形容詞,自立,*,*,形容詞・イ段,基本形,*"};
  const std::vector<int> right = ipadic::findClassIds(ipadicFolder / "right-id.def", kEndFeatures);
  PhraseEndIds ids;
  for (size_t k = 1; k < kPhraseEndCount; ++k) ids.right[k] = right[k - 1];
  const std::vector<std::u16string> classes = ipadic::readClassNames(ipadicFolder / "right-id.def");
  for (const FormRule& rule : phraseFormRules()) {
    PhraseForm form{rule.drop, std::u16string(rule.ending), {}};
    for (size_t id = 0; id < classes.size(); ++id) {
      const std::u16string_view c = classes[id];
      const std::u16string_view pos = ipadic::commaField(c, 0);
      if ((pos == u"動詞" || pos == u"形容詞") && ipadic::commaField(c, 4) == rule.conjugation &&
          ipadic::commaField(c, 5) == rule.form)
        form.right.push_back(static_cast<int>(id));
    }
    if (!form.right.empty()) ids.forms[static_cast<size_t>(rule.end)].push_back(std::move(form));
  }
  return ids;
}

std::u16string bestSpelling(std::u16string_view reading, const WordsBySpelling& byReading, const ipadic::Matrix* connections) {
  // at[j]: the best few paths over reading[0, j), one per right id of their last word, each with
  // the path it extends and its last word's spelling.
  struct Path {
    double cost;
    int rcid;
    size_t from, index;
    const std::u16string* spelling;
  };
  constexpr size_t kBeam = 8;
  const size_t m = reading.size();
  std::vector<std::vector<Path>> at(m + 1);
  at[0] = {Path{0.0, 0, 0, 0, nullptr}};  // right id 0: the start of a sentence
  std::u16string piece;
  auto byCost = [](const Path& a, const Path& b) { return a.cost < b.cost; };
  for (size_t j = 0; j < m; ++j) {
    auto& from = at[j];
    if (from.empty()) continue;
    std::sort(from.begin(), from.end(), byCost);
    if (from.size() > kBeam) from.resize(kBeam);
    for (size_t l = 1; j + l <= m; ++l) {
      piece.assign(reading.substr(j, l));
      const auto it = byReading.find(piece);
      if (it == byReading.end()) continue;
      auto& to = at[j + l];
      for (const auto& w : it->second) {
        for (size_t k = 0; k < from.size(); ++k) {
          // The engine takes no word below cost 0.
          const double cost = from[k].cost + std::max(0.0, w.cost) + (connections ? connections->cost(from[k].rcid, w.lcid) : 0.0);
          const Path next{cost, w.rcid, j, k, &w.reading};
          auto same = std::find_if(to.begin(), to.end(), [&](const Path& p) { return p.rcid == w.rcid; });
          if (same == to.end()) to.push_back(next);
          else if (cost < same->cost) *same = next;
        }
      }
    }
  }
  if (at[m].empty()) return {};  // the end of the reading costs no connection, as in the engine
  const Path* p = &*std::min_element(at[m].begin(), at[m].end(), byCost);
  std::vector<const std::u16string*> words;
  for (; p->spelling; p = &at[p->from][p->index]) words.push_back(p->spelling);  // back to the start
  std::u16string spelling;
  for (auto it = words.rbegin(); it != words.rend(); ++it) spelling += **it;
  return spelling;
}

bool writesPhraseInKana(std::u16string_view found, std::u16string_view phrase) {
  // Match the phrase from the left: its kana must come in order, and each kanji run may stand as
  // written or as any hiragana that leads on to the rest.
  std::vector<std::vector<char>> memo(found.size() + 1, std::vector<char>(phrase.size() + 1, -1));
  auto match = [&](auto&& self, size_t i, size_t j) -> bool {
    if (j == phrase.size()) return i == found.size();
    char& m = memo[i][j];
    if (m >= 0) return m;
    bool ok = false;
    if (isKanji(phrase[j])) {
      size_t end = j;
      while (end < phrase.size() && isKanji(phrase[end])) ++end;
      // The run as written, or kana for it.
      const std::u16string_view run = phrase.substr(j, end - j);
      ok = found.substr(i).starts_with(run) && self(self, i + run.size(), end);
      for (size_t k = i; !ok && k < found.size() && isHiragana(found[k]); ++k) ok = self(self, k + 1, end);
    } else {
      ok = i < found.size() && found[i] == phrase[j] && self(self, i + 1, j + 1);
    }
    m = ok;
    return ok;
  };
  return match(match, 0, 0);
}

std::optional<Chain> cheapestChain(std::u16string_view surface, std::u16string_view reading, const WordsBySpelling& words,
                                   const ipadic::Matrix* connections, std::span<const int> lastRight) {
  // best[i * (m + 1) + j]: the cheapest chains spelling surface[0, i) read reading[0, j), one for
  // each right id of their last word (the next connection depends on it).
  const size_t n = surface.size(), m = reading.size();
  std::vector<std::vector<Chain>> best((n + 1) * (m + 1));
  best[0] = {Chain{0.0, -1, -1}};  // nothing spelt yet: no ids
  std::u16string piece;
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < m; ++j) {
      // Every chain below ends further on (k >= 1), so `to` is never this list.
      const auto& from = best[i * (m + 1) + j];
      if (from.empty()) continue;
      for (size_t k = 1; i + k <= n && !(i == 0 && k == n); ++k) {  // the whole spelling is no chain
        piece.assign(surface.substr(i, k));
        const auto it = words.find(piece);
        if (it == words.end()) continue;
        for (const auto& r : it->second) {
          if (!reading.substr(j).starts_with(r.reading)) continue;
          auto& to = best[(i + k) * (m + 1) + j + r.reading.size()];
          for (const Chain& f : from) {
            const double link = f.rcid >= 0 && connections ? connections->cost(f.rcid, r.lcid) : 0.0;
            // As the engine: the cost, and the clause's meaning from its content words.
            const int mid = r.setsMeaning || (f.mid == kNoMeaning && r.mid != kNoMeaning) ? r.mid : f.mid;
            const Chain next{f.cost + link + std::max(0.0, r.cost), f.lcid >= 0 ? f.lcid : r.lcid, r.rcid, mid};
            auto same = std::find_if(to.begin(), to.end(), [&](const Chain& c) { return c.rcid == next.rcid; });
            if (same == to.end()) to.push_back(next);
            else if (next.cost < same->cost) *same = next;
          }
        }
      }
    }
  }
  std::optional<Chain> found;
  for (const Chain& c : best[n * (m + 1) + m]) {
    if (!lastRight.empty() && std::find(lastRight.begin(), lastRight.end(), c.rcid) == lastRight.end()) continue;
    if (!found || c.cost < found->cost) found = c;
  }
  return found;
}

size_t addEdictWords(std::vector<DicdataElement>& entries, const std::vector<EdictWord>& words, const ClassIds& ids,
                     const EdictCostParameters& parameters, const std::unordered_set<std::u16string>* shownSpellings) {
  std::unordered_set<std::u16string> spellings;  // surface TAB reading
  std::unordered_map<std::u16string, double> cheapest;  // reading → lowest cost
  std::unordered_set<std::u16string> kanjiOf;  // reading TAB the kanji of the spelling
  std::vector<double> classCosts[kWordClassCount];
  // A common word's floor comes only from the homophones that are common too: edict marks them (P)
  // or the corpus shows them. ipadic's rare nouns (狂態, 狂体, 嬌態 at its default cost) would
  // otherwise keep 筐体 behind them.
  std::unordered_set<std::u16string> commonSpellings;  // surface TAB reading
  if (parameters.commonFloorFromCommonOnly != 0.0) {
    for (const auto& w : words) {
      if (w.common) commonSpellings.insert(w.surface + u'\t' + w.reading);
    }
  }
  std::unordered_map<std::u16string, double> cheapestCommon;  // reading → lowest cost of a common entry
  std::unordered_map<std::u16string, double> prefixSpellings;  // surface TAB reading of a 御 entry → its cost
  spellings.reserve(entries.size());
  cheapest.reserve(entries.size());
  auto lower = [](std::unordered_map<std::u16string, double>& table, const std::u16string& key, double cost) {
    const auto [it, inserted] = table.try_emplace(key, cost);
    if (!inserted) it->second = std::min(it->second, cost);
  };
  for (const auto& e : entries) {
    const std::u16string spelling = e.word + u'\t' + e.ruby;
    kanjiOf.insert(kanjiKey(e.word, e.ruby));
    const double cost = ipadic::costOf(e);
    lower(cheapest, e.ruby, cost);
    if (parameters.commonFloorFromCommonOnly == 0.0 || commonSpellings.contains(spelling) ||
        (shownSpellings && shownSpellings->contains(spelling))) {
      lower(cheapestCommon, e.ruby, cost);
    }
    spellings.insert(spelling);
    if (e.word.find(u'御') != std::u16string::npos) lower(prefixSpellings, spelling, cost);
    for (size_t k = 0; k < kWordClassCount; ++k) {
      if (e.lcid == ids.left[k] && e.rcid == ids.right[k]) classCosts[k].push_back(cost);
    }
  }
  double base[kWordClassCount] = {};
  for (size_t k = 0; k < kWordClassCount; ++k) {
    auto& costs = classCosts[k];
    if (costs.empty()) continue;
    const double q = std::clamp(parameters.classQuantile, 0.0, 1.0);
    const auto nth = costs.begin() + static_cast<std::ptrdiff_t>(std::lround(q * static_cast<double>(costs.size() - 1)));
    std::nth_element(costs.begin(), nth, costs.end());
    base[k] = *nth;
  }
  size_t added = 0;
  auto add = [&](const EdictWord& w, double cost) {
    const size_t k = static_cast<size_t>(w.wordClass);
    entries.emplace_back(w.surface, w.reading, ids.left[k], ids.right[k], ipadic::kMeaningId,
                         ipadic::engineValue(static_cast<int>(std::lround(cost))), 0.0f, DicdataElementMetadata::empty);
    if (w.surface.find(u'御') != std::u16string::npos) lower(prefixSpellings, w.surface + u'\t' + w.reading, cost);
    ++added;
  };
  auto floored = [&](const EdictWord& w, double cost) {
    const double margin = w.common ? parameters.commonReadingMargin : parameters.readingMargin;
    const auto& floors = w.common ? cheapestCommon : cheapest;
    if (const auto it = floors.find(w.reading); it != floors.end() && margin >= 0.0) {
      cost = std::max(cost, it->second + margin);
    }
    return cost;
  };
  auto costOfWord = [&](const EdictWord& w) {
    const size_t k = static_cast<size_t>(w.wordClass);
    double cost = base[k] - parameters.lengthBonus * std::max(0.0, static_cast<double>(w.surface.size()) - 2.0);
    cost += w.common ? -parameters.commonBonus : parameters.uncommonPenalty;
    return floored(w, cost);
  };
  // A spelling with お or ご waits until every 御 spelling is in (edict lists 御酒 beside お酒), and then
  // takes the cost of its 御 spelling: the honorific is written in kana today. The build's last step
  // puts it ahead (CleanupParameters::kanaPrefixBonus).
  std::vector<const EdictWord*> prefixed;
  for (const auto& w : words) {
    const std::u16string key = w.surface + u'\t' + w.reading;
    // Another okurigana of a word the dictionary has (組合わせ for 組み合わせ) only splits its cost.
    if (spellings.contains(key) || kanjiOf.contains(kanjiKey(w.surface, w.reading))) continue;
    if (w.phrase) continue;  // addEdictPhrases
    if (!ipadic::withPrefixKanji(w.surface).empty()) {
      prefixed.push_back(&w);
      continue;
    }
    add(w, costOfWord(w));
  }
  for (const EdictWord* w : prefixed) {
    if (const auto it = prefixSpellings.find(ipadic::withPrefixKanji(w->surface) + u'\t' + w->reading); it != prefixSpellings.end())
      add(*w, it->second);
    else if (!hasKanaPrefix(w->surface))
      add(*w, costOfWord(*w));
  }
  return added;
}

size_t addEdictPhrases(std::vector<DicdataElement>& entries, const std::vector<EdictWord>& words, const ClassIds& ids,
                       const EdictCostParameters& parameters, const PhraseEndIds* phraseEnds,
                       const ipadic::Matrix* connections) {
  if (parameters.phraseBonus < 0.0) return 0;
  // A phrase's pieces are the listed words, every source's (膾炙 for 人口に膾炙する), at their final costs.
  WordsBySpelling listed;
  WordsBySpelling byReading;  // reading → its words, their spellings in `reading`
  std::unordered_map<std::u16string, double> cheapest;  // reading → lowest cost
  for (const auto& e : entries) {
    const double cost = ipadic::costOf(e);
    listed[e.word].push_back({e.ruby, cost, e.lcid, e.rcid, e.mid, DicdataStore::includeMMValueCalculation(e)});
    // Entries the engine drops (see phraseCeiling) take no part in its search.
    if (cost <= parameters.phraseCeiling) byReading[e.ruby].push_back({e.word, cost, e.lcid, e.rcid});
    const auto [it, inserted] = cheapest.try_emplace(e.ruby, cost);
    if (!inserted) it->second = std::min(it->second, cost);
  }
  // Of the words of one reading and ids only the cheapest can be on the search's best path.
  for (auto& [reading, list] : byReading) {
    std::sort(list.begin(), list.end(), [](const ListedReading& a, const ListedReading& b) {
      return std::tie(a.lcid, a.rcid, a.cost) < std::tie(b.lcid, b.rcid, b.cost);
    });
    list.erase(std::unique(list.begin(), list.end(),
                           [](const ListedReading& a, const ListedReading& b) { return a.lcid == b.lcid && a.rcid == b.rcid; }),
               list.end());
  }
  size_t added = 0;
  auto add = [&](const EdictWord& w, double cost, int lcid, int rcid, int mid) {
    if (mid == kNoMeaning) mid = ipadic::kMeaningId;  // as any word without a class
    // Never cheaper than a word of its reading plus the margin (see readingMargin).
    const double margin = w.common ? parameters.commonReadingMargin : parameters.readingMargin;
    if (const auto it = cheapest.find(w.reading); it != cheapest.end() && margin >= 0.0) cost = std::max(cost, it->second + margin);
    entries.emplace_back(w.surface, w.reading, lcid, rcid, mid, ipadic::engineValue(static_cast<int>(std::lround(cost))), 0.0f, DicdataElementMetadata::empty);
    ++added;
  };
  std::unordered_set<std::u16string> done;  // a phrase edict lists in two classes goes in once
  std::unordered_set<std::u16string> doneForms;  // surface TAB reading TAB right id of each form added
  // Where the search gives the phrase's words as people write them, in kana or in kanji (いい天気
  // for 良い天気, かまいません for 構いません, 名前を付ける for 名前をつける), the phrase would only take
  // that writing away. Where it gives the phrase itself the phrase stays: this search leaves out the
  // engine's clause and learning terms, and there 藪から棒に loses to や部から棒に.
  auto writesOtherwise = [](std::u16string_view found, std::u16string_view surface) {
    return found != surface && (writesPhraseInKana(found, surface) || writesPhraseInKana(surface, found));
  };
  auto spelledOtherwise = [&](const EdictWord& w) {
    return writesOtherwise(bestSpelling(w.reading, byReading, connections), w.surface);
  };
  auto phraseCost = [&](const EdictWord& w, const Chain& chain) {
    return std::min(chain.cost - parameters.phraseBonus - (w.common ? parameters.commonBonus : 0.0), parameters.phraseCeiling);
  };
  // A verb written partly in kana where the search spells it (染みだす) lets no spelling of it in:
  // its rarer kanji one (滲み出す) would take the kana away.
  std::unordered_map<std::u16string, std::vector<std::u16string_view>> verbSpellings;  // reading → spellings
  for (const auto& w : words) {
    if (w.plainVerb) verbSpellings[w.reading].push_back(w.surface);
  }
  auto verbSpelledOtherwise = [&](const EdictWord& w) {
    const std::u16string found = bestSpelling(w.reading, byReading, connections);
    const auto& spellings = verbSpellings.at(w.reading);  // its own among them
    return std::any_of(spellings.begin(), spellings.end(), [&](std::u16string_view s) { return writesOtherwise(found, s); });
  };
  // A form ipadic lists as that form (a verb's 連用形, not a noun spelt alike: 染み出し) is its own.
  auto listedAsForm = [&](const EdictWord& form, const std::vector<int>& right) {
    const auto it = listed.find(form.surface);
    if (it == listed.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(), [&](const ListedReading& e) {
      return e.reading == form.reading && std::find(right.begin(), right.end(), e.rcid) != right.end();
    });
  };
  for (const auto& w : words) {
    if (!w.phrase || (w.end != PhraseEnd::kNone && !phraseEnds) || listed.contains(w.surface)) continue;
    if (w.plainVerb && verbSpelledOtherwise(w)) continue;
    if (!done.insert(w.surface + u'\t' + w.reading).second) continue;
    const size_t k = static_cast<size_t>(w.wordClass);
    // Spelt by listed words, a phrase undercuts their chain and joins as its first and last words
    // do. One they cannot spell (a kanji no word reads so: 心焉に在らず) costs the ceiling, behind any
    // spelling of its reading they can, and joins as a noun on the left and its class on the right.
    const auto chain = cheapestChain(w.surface, w.reading, listed, connections);
    // The search builds a noun written with hiragana between its kanji from the same words already;
    // one led by katakana (アクセス権) it would build from any homophone of its kanji (アクセス件).
    if (chain && w.plainNoun && std::any_of(w.surface.begin(), w.surface.end(), isHiragana)) continue;
    if (chain) {
      // A verb that got this far is spelt otherwise nowhere, its own spelling included.
      if (w.plainVerb || !spelledOtherwise(w)) add(w, phraseCost(w, *chain), chain->lcid, chain->rcid, chain->mid);
      if (w.end == PhraseEnd::kNone) continue;
      // Its other forms, each spelt by words ending in that form (引い of 引く, not a noun 引き).
      for (const PhraseForm& f : phraseEnds->forms[static_cast<size_t>(w.end)]) {
        if (w.reading.size() <= f.drop || w.surface.size() <= f.drop) continue;
        EdictWord form = w;
        form.reading = w.reading.substr(0, w.reading.size() - f.drop) + f.ending;
        if (toHiragana(std::u16string_view(w.reading).substr(w.reading.size() - f.drop)) !=
            std::u16string_view(w.surface).substr(w.surface.size() - f.drop))
          break;  // the phrase's dictionary form is not written in kana at its end (来る aside, none are)
        form.surface = w.surface.substr(0, w.surface.size() - f.drop) + toHiragana(f.ending);
        // A verb's forms are as long as its lemma: 長過ぎ alone would come in where 長すぎ is too short.
        if (w.plainVerb ? listedAsForm(form, f.right)
                        : !phraseReadingLongEnough(form.surface, form.reading) || listed.contains(form.surface))
          continue;
        const auto formChain = cheapestChain(form.surface, form.reading, listed, connections, f.right);
        if (!formChain || spelledOtherwise(form)) continue;
        if (!doneForms.insert(form.surface + u'\t' + form.reading + u'\t' + std::u16string(1, char16_t(formChain->rcid))).second)
          continue;  // 一段's 未然形 and 連用形 are spelt alike: each id once
        add(form, phraseCost(form, *formChain), formChain->lcid, formChain->rcid, formChain->mid);
      }
    } else {
      add(w, parameters.phraseCeiling, ids.left[static_cast<size_t>(WordClass::kNoun)],
          w.end != PhraseEnd::kNone ? phraseEnds->right[static_cast<size_t>(w.end)] : ids.right[k], ipadic::kMeaningId);
    }
  }
  return added;
}

}  // namespace kanakanji::edict
