/*
 * Reads ipadic's word lists, class table and connection matrix, reprices the words through a long
 * series of rules and writes the engine's system dictionary folder. buildSystemDictionary drives
 * it: importEntries gives it the priced entries, then it adjusts the matrix, writes to a temporary
 * folder and swaps that for the old dictionary on success. The rules share one vector of entries
 * and change it in place. baseValue is minus the ipadic cost over kCostScale, so subtracting from
 * it makes a word dearer. The order of calls in importEntries matters, because many rules compare
 * a word with the costs that earlier rules left.
 */
#include "KanaKanjiDefaultDictionary/IpadicImporter.h"
#include "KanaKanjiDefaultDictionary/NextWordRows.h"

#include <unicode/normalizer2.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <functional>
#include <map>
#include <numeric>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "KanaKanjiDefaultDictionary/CorpusCosts.h"
#include "KanaKanjiDefaultDictionary/IpadicMapping.h"
#include "KanaKanjiDefaultDictionary/MeaningClasses.h"
#include "KanaKanjiDefaultDictionary/NumeralWords.h"
#include "KanaKanjiEngine/DictionaryStore/ByteOrder.h"
#include "KanaKanjiEngine/DictionaryStore/CharIDTable.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataStore.h"
#include "KanaKanjiEngine/DictionaryStore/DictionaryBuilder.h"
#include "KanaKanjiEngine/DictionaryStore/MappedFile.h"
#include "KanaKanjiEngine/DictionaryStore/TextHelpers.h"

namespace kanakanji::ipadic {

namespace fs = std::filesystem;

namespace {

// A spelling, the entry's reading and its context ids: what makes two entries the same word.
std::u16string spellingReadingIdsKey(std::u16string_view word, const DicdataElement& e) {
  // The spelling is passed apart from the entry so that a caller can ask for another spelling of
  // the same word, as priceKanaPrefixSpellings does with the 御 spelling. Tabs separate spelling
  // and reading, and each id goes in raw as one UTF-16 unit, which is wide enough for ids below
  // kContextIdCount.
  std::u16string key(word);
  key.push_back(u'\t');
  key += e.ruby;
  key.push_back(u'\t');
  key.push_back(static_cast<char16_t>(e.lcid));
  key.push_back(static_cast<char16_t>(e.rcid));
  return key;
}

// An unreadable file becomes an exception here, so callers cannot mistake it for an empty one.
std::string readFile(const fs::path& path) {
  auto bytes = readWholeFile(path);
  if (!bytes) throw std::runtime_error("cannot read " + path.string());
  return std::string(bytes->begin(), bytes->end());
}

// Takes a whole decimal field or nothing: an empty field, trailing text, a leading plus or space
// and full-width digits all give nullopt. Eleven characters are enough for the longest 32-bit
// value, -2147483648; a number that fits in eleven characters but overflows int is refused by
// from_chars.
std::optional<int> parseInt(std::u16string_view field) {
  if (field.empty() || field.size() > 11) return std::nullopt;
  std::string ascii;
  for (char16_t c : field) {
    if (c > 0x7F) return std::nullopt;
    ascii.push_back(static_cast<char>(c));
  }
  int value = 0;
  const auto [p, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  // from_chars stops at the first character it cannot use, so "12a" parses as 12 with p short of
  // the end. Checking p is what turns that into a failure.
  if (ec != std::errc() || p != ascii.data() + ascii.size()) return std::nullopt;
  return value;
}

// Falls back to the text unchanged when ICU reports an error, so a caller gets a usable string in
// each case but cannot tell that normalising failed.
std::u16string nfc(std::u16string text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return text;
  // Aliases the buffer of `text` instead of copying it, and the false tells ICU not to count on a
  // terminating NUL. `text` must therefore stay unmodified while `u` is in use.
  icu::UnicodeString u(false, text.data(), static_cast<int32_t>(text.size()));
  if (n->isNormalized(u, status) && U_SUCCESS(status)) return text;
  // ICU functions return at once when handed a failing status, so an error from the quick check
  // has to be cleared before normalize is tried.
  status = U_ZERO_ERROR;
  const icu::UnicodeString out = n->normalize(u, status);
  if (U_FAILURE(status)) return text;
  return std::u16string(out.getBuffer(), static_cast<size_t>(out.length()));
}

void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing before the test flushes the stream's buffer, so an error that shows up only in the
  // last write, such as a full disk, is reported as well.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

// Decodes strictly: one invalid byte sequence fails the whole text with an exception. `name`
// serves only to say in the message which input was at fault.
std::u16string decodeEucJp(std::string_view bytes, const std::string& name) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* conv = ucnv_open("EUC-JP", &status);
  if (U_FAILURE(status)) throw std::runtime_error("no EUC-JP converter");
  // By default ICU puts a replacement character where bytes cannot be decoded. The stop callback
  // turns them into an error status instead, which becomes the exception below.
  ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  // In EUC-JP no character takes fewer bytes than the UTF-16 units it decodes to, so the byte
  // count plus one for the terminating NUL is room enough and the call needs no sizing pass.
  std::u16string out(bytes.size() + 1, u'\0');
  status = U_ZERO_ERROR;
  const int32_t n = ucnv_toUChars(conv, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                                  static_cast<int32_t>(bytes.size()), &status);
  // The converter is closed before the status is tested, so it is released on the throwing path
  // too.
  ucnv_close(conv);
  if (U_FAILURE(status)) throw std::runtime_error(name + " is not valid EUC-JP");
  out.resize(static_cast<size_t>(n));
  return out;
}

std::u16string toKatakana(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    // Hiragana lie 0x60 below their katakana: あ (U+3042) becomes ア (U+30A2). The two iteration
    // marks ゝ and ゞ move by the same distance. One unit maps to one unit, so length and positions
    // stay as they were.
    if ((c >= 0x3041 && c <= 0x3096) || c == 0x309D || c == 0x309E) c = static_cast<char16_t>(c + 0x60);
  }
  return out;
}

// Splits at bare commas, with no quoting, and wants exactly 13 fields: the spelling first, then
// left id, right id and cost, with the reading in the twelfth. A line with more or fewer fields, a
// bad number, an empty spelling or an empty reading gives nullopt, which readEntries turns into an
// exception naming the file and line.
std::optional<DicdataElement> parseLine(std::u16string_view line) {
  std::array<std::u16string_view, 13> fields;
  size_t count = 0;
  size_t start = 0;
  // The loop runs one step past the last character so that the final field, which has no comma
  // after it, is closed by the same branch as the others.
  for (size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == u',') {
      if (count == fields.size()) return std::nullopt;
      fields[count++] = line.substr(start, i - start);
      start = i + 1;
    }
  }
  if (count != fields.size()) return std::nullopt;
  const auto lid = parseInt(fields[1]);
  const auto rid = parseInt(fields[2]);
  const auto cost = parseInt(fields[3]);
  if (!lid || !rid || !cost || fields[0].empty() || fields[11].empty()) return std::nullopt;
  // Ids are checked at this point because later rules index the class names with an entry's left
  // id without testing it again.
  if (*lid < 0 || *lid >= kContextIdCount || *rid < 0 || *rid >= kContextIdCount) return std::nullopt;
  return DicdataElement(nfc(std::u16string(fields[0])), nfc(toKatakana(fields[11])), *lid, *rid, kMeaningId,
                        engineValue(*cost), 0.0f, DicdataElementMetadata::empty);
}

std::vector<DicdataElement> readEntries(const fs::path& folder, ImportReport& report) {
  return readEntries(folder, report, nullptr);
}

std::vector<DicdataElement> readEntries(const fs::path& folder, ImportReport& report,
                                        const std::unordered_map<std::u16string, int>* meaningClasses) {
  return readEntries(folder, report, meaningClasses, nullptr);
}

// Reads the lines of all the .csv files into one list, folding lines that agree in spelling,
// reading and both ids. With `meaningClasses` an entry may take the class of its base form, and
// with `lemmas` the base forms that differ from the spelling are recorded under the entry's key. A
// line that does not parse stops the import.
std::vector<DicdataElement> readEntries(const fs::path& folder, ImportReport& report,
                                        const std::unordered_map<std::u16string, int>* meaningClasses,
                                        std::unordered_map<std::u16string, std::u16string>* lemmas) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".csv") files.push_back(entry.path());
  }
  // directory_iterator promises no order. Sorting makes the order of the entries, and which of two
  // equally priced duplicates is kept, the same on each run.
  std::sort(files.begin(), files.end());
  if (files.empty()) throw std::runtime_error("no .csv files in " + folder.string());
  std::vector<DicdataElement> entries;
  entries.reserve(400000);
  std::unordered_map<std::u16string, size_t> seen;
  seen.reserve(400000);
  for (const auto& file : files) {
    const std::u16string text = decodeEucJp(readFile(file), file.filename().string());
    size_t lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find(u'\n', start);
      if (end == std::u16string::npos) end = text.size();
      std::u16string_view line(text.data() + start, end - start);
      if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
      start = end + 1;
      ++lineNumber;
      if (line.empty()) continue;
      ++report.csvLines;
      auto e = parseLine(line);
      if (!e) throw std::runtime_error(fmt::format("{}:{}: not a dictionary line", file.filename().string(), lineNumber));
      if (meaningClasses && meaning::takesMeaningClass(*e)) {
        // By base form, the eleventh field: 買い, 買う and 買っ share a class.
        const auto it = meaningClasses->find(std::u16string(commaField(line, 10)));
        if (it != meaningClasses->end()) e->mid = it->second;
      }
      // The index offered is the one push_back will fill if the key is new. For a known key
      // emplace leaves the map alone and `it` leads to the entry read earlier, which the duplicate
      // branch needs.
      const auto [it, inserted] = seen.emplace(spellingReadingIdsKey(e->word, *e), entries.size());
      if (lemmas) {
        const std::u16string_view lemma = commaField(line, 10);
        // Only a base form unlike the spelling is stored, so a missing key means that the word is
        // its own base form; applyUnlistedBasicLemmaPenalty reads it that way. This has to run
        // before the entry is moved away below.
        if (lemma != e->word && lemma != u"*") (*lemmas)[it->first] = nfc(std::u16string(lemma));
      }
      if (inserted) {
        entries.push_back(std::move(*e));
      } else {
        ++report.duplicates;
        DicdataElement& kept = entries[it->second];
        // A higher value is a lower cost: of two lines at 5000 and 3000 the one at 3000 stays, and
        // at equal cost the first one read. The winner takes over the same slot, so the index held
        // in `seen` remains right.
        if (e->baseValue > kept.baseValue) kept = std::move(*e);
      }
    }
  }
  return entries;
}

// Treats the file as a stream of integers: the two sizes, then triples of row, column and cost.
// The triples may come in any order and a repeated cell takes its last value, but the result is
// accepted only when each cell has been given and each cost fits in 16 bits.
Matrix readMatrix(const fs::path& path) {
  const std::string text = readFile(path);
  Matrix m;
  size_t pos = 0;
  // Returns false both at the end of the text and on something that is not an int, leaving `pos`
  // at the offending character. The check after the loop uses `pos` to tell the two apart.
  auto nextInt = [&](int& out) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' || text[pos] == '\n')) ++pos;
    const auto [p, ec] = std::from_chars(text.data() + pos, text.data() + text.size(), out);
    if (ec != std::errc()) return false;
    pos = static_cast<size_t>(p - text.data());
    return true;
  };
  if (!nextInt(m.rows) || !nextInt(m.columns) || m.rows != kContextIdCount || m.columns != kContextIdCount) {
    throw std::runtime_error(path.string() + ": the header is not \"1316 1316\"");
  }
  m.costs.assign(static_cast<size_t>(m.rows) * static_cast<size_t>(m.columns), 0);
  std::vector<bool> filled(m.costs.size(), false);
  size_t cells = 0;
  int r = 0, c = 0, cost = 0;
  while (nextInt(r)) {
    if (!nextInt(c) || !nextInt(cost) || r < 0 || r >= m.rows || c < 0 || c >= m.columns || cost < INT16_MIN ||
        cost > INT16_MAX) {
      throw std::runtime_error(path.string() + ": a malformed cell");
    }
    const size_t i = static_cast<size_t>(r) * static_cast<size_t>(m.columns) + static_cast<size_t>(c);
    // Counting a cell only the first time it is filled keeps a repeated one from making up for a
    // missing one in the final comparison.
    if (!filled[i]) ++cells;
    filled[i] = true;
    m.costs[i] = static_cast<int16_t>(cost);
  }
  while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  // The loop also ends when it meets text that is no number, and then `pos` has not reached the
  // end; a file cut short fails on the cell count instead.
  if (pos != text.size() || cells != m.costs.size()) throw std::runtime_error(path.string() + ": incomplete matrix");
  return m;
}

// Writes one row as pairs of a 32-bit column and a float value. The first pair carries the row's
// most frequent value, and after it come only the columns that differ. With costs 5, 5, 7 the row
// is the value of 5, then column 2 with the value of 7; a column 0 that differs gets a pair of its
// own as well.
std::string connectionRow(const Matrix& matrix, int row) {
  // Engine columns: ipadic's left ids 0 ... 1315, then EOS, which ipadic writes as id 0.
  std::vector<int> costs(static_cast<size_t>(matrix.columns) + 1);
  for (int c = 0; c < matrix.columns; ++c) costs[static_cast<size_t>(c)] = matrix.cost(row, c);
  costs[static_cast<size_t>(kEngineEOS)] = matrix.cost(row, 0);
  std::map<int, int> frequency;
  for (int cost : costs) ++frequency[cost];
  int common = costs[0];
  int best = 0;
  // The map runs from low to high cost and only a strictly larger count replaces the best so far,
  // so among equally frequent costs the lowest is taken and the output is reproducible.
  for (const auto& [cost, n] : frequency) {
    if (n > best) {
      best = n;
      common = cost;
    }
  }
  std::string out;
  detail::appendI32(out, 0);
  detail::appendF32(out, engineValue(common));
  for (size_t c = 0; c < costs.size(); ++c) {
    if (costs[c] == common) continue;
    detail::appendI32(out, static_cast<int32_t>(c));
    detail::appendF32(out, engineValue(costs[c]));
  }
  return out;
}

namespace {

// The range ends before the middle dot and the long vowel mark ー. Callers that want ー to pass have
// to test for it themselves, as allKatakana does.
bool isKatakana(char16_t c) { return c >= 0x30A1 && c <= 0x30FA; }
// A Latin letter as its ASCII capital, or 0.
char latinLetter(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char>(c - u'a' + 'A');
  if (c >= u'A' && c <= u'Z') return static_cast<char>(c);
  if (c >= u'ａ' && c <= u'ｚ') return static_cast<char>(c - u'ａ' + 'A');
  if (c >= u'Ａ' && c <= u'Ｚ') return static_cast<char>(c - u'Ａ' + 'A');
  return 0;
}

// The kana without voicing marks, small kana as large.
char16_t plainKana(char16_t c) {
  // NFD splits a voiced kana into the plain kana and a mark, and the first unit is kept: ガ gives
  // カ. A small kana is then replaced by the one at the same index of `large`, so ッ gives ツ and ヶ
  // gives ケ; the two strings must stay aligned.
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  icu::UnicodeString d;
  if (U_SUCCESS(status) && nfd->getDecomposition(c, d) && d.length() > 0) c = d.charAt(0);
  static constexpr std::u16string_view small = u"ァィゥェォッャュョヮヵヶ";
  static constexpr std::u16string_view large = u"アイウエオツヤユヨワカケ";
  const size_t i = small.find(c);
  return i == std::u16string_view::npos ? c : large[i];
}

// Whether the reading's kana `r` can stand for the surface's kana `s`.
bool kanaMatches(char16_t s, char16_t r) {
  if (r == u'ー') return true;  // a long vowel written out in the surface
  const char16_t a = plainKana(s);
  const char16_t b = plainKana(r);
  if (a == b) return true;
  // Both sides are already without voicing and in large kana, so ヶ read ガ arrives here as ケ
  // against カ. The remaining cases cover spellings whose kana is read differently, such as the
  // particle は read ワ.
  switch (a) {
    case u'ケ': return b == u'カ' || b == u'コ';  // 三ケ月, 八ケ岳
    case u'ハ': return b == u'ワ';
    case u'ヘ': return b == u'エ';
    case u'ヲ': return b == u'オ';
    case u'ヒ': return b == u'イ';  // historical spellings (争ひ)
    case u'フ': return b == u'ウ';
    case u'ホ': return b == u'オ';
    case u'ヰ': return b == u'イ';
    case u'ヱ': return b == u'エ';
    default: return false;
  }
}

// Indexed by the letter's distance from A, so the rows must stay in alphabetical order. Each holds
// two readings that are accepted for the letter; where there is just one it is repeated.
constexpr std::array<std::array<std::u16string_view, 2>, 26> kLetterNames{{
    {u"エー", u"エイ"}, {u"ビー", u"ビー"}, {u"シー", u"シー"}, {u"ディー", u"デー"}, {u"イー", u"イー"},
    {u"エフ", u"エフ"}, {u"ジー", u"ジー"}, {u"エッチ", u"エイチ"}, {u"アイ", u"アイ"}, {u"ジェー", u"ジェイ"},
    {u"ケー", u"ケイ"}, {u"エル", u"エル"}, {u"エム", u"エム"}, {u"エヌ", u"エヌ"}, {u"オー", u"オー"},
    {u"ピー", u"ピー"}, {u"キュー", u"キュー"}, {u"アール", u"アール"}, {u"エス", u"エス"}, {u"ティー", u"テー"},
    {u"ユー", u"ユー"}, {u"ブイ", u"ヴィ"}, {u"ダブリュー", u"ダブル"}, {u"エックス", u"エックス"},
    {u"ワイ", u"ワイ"}, {u"ゼット", u"ゼッド"}}};

// The test for emptiness is needed because std::all_of is true for an empty range, which would
// make an empty spelling count as katakana.
bool allKatakana(std::u16string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char16_t c) { return isKatakana(c) || c == u'ー'; });
}

}  // namespace

// Checks that the kana of the spelling turn up in the reading in the same order; whatever lies
// between them is left to the kanji. For 黒沢あすか read クロサワアサカ, ア is found at index 4, but no ス
// follows in サカ, so the pair is unfit. Kanji, digits and marks are not checked.
bool surfaceFitsReading(std::u16string_view surface, std::u16string_view reading) {
  const std::u16string s = toKatakana(surface);
  size_t next = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (isKatakana(c)) {
      size_t j = next;
      while (j < reading.size() && !kanaMatches(c, reading[j])) ++j;
      if (j == reading.size()) return false;
      // Taking the earliest match leaves the most reading for the kana still to come, so no
      // backtracking is needed. Moving past the match keeps one reading kana from serving two kana
      // of the spelling.
      next = j + 1;
      continue;
    }
    // A lone letter between kanji or digits is spelt out (Ｘ線, Ｃ型肝炎); letters next to kana or other
    // letters may be read as a word (ＪＩＳマーク), so only the lone one is checked.
    const char letter = latinLetter(c);
    if (!letter) continue;
    const bool before = i > 0;
    const bool after = i + 1 < s.size();
    if (!before && !after) continue;
    auto spelt = [](char16_t n) { return isKanji(n) || isDigit(n); };
    if ((before && !spelt(s[i - 1])) || (after && !spelt(s[i + 1]))) continue;
    const auto& names = kLetterNames[static_cast<size_t>(letter - 'A')];
    // The letter's name may stand anywhere in the reading: the search ignores `next` and does not
    // move it. Ｘ線 read エックスセン passes by the first name for X.
    if (reading.find(names[0]) == std::u16string_view::npos && reading.find(names[1]) == std::u16string_view::npos) {
      return false;
    }
  }
  return true;
}

// The result is indexed by context id: the line "45 名詞,固有名詞,地域,一般,*,*,*" fills place 45 with the
// text after the space. Lines without a space or with an id out of range are passed over, and an
// id the file does not list keeps an empty name.
std::vector<std::u16string> readClassNames(const fs::path& leftIdFile) {
  const std::u16string text = decodeEucJp(readFile(leftIdFile), leftIdFile.filename().string());
  std::vector<std::u16string> classes(kContextIdCount);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string_view line = std::u16string_view(text).substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    const size_t space = line.find(u' ');
    if (space == std::u16string_view::npos) continue;
    const auto id = parseInt(line.substr(0, space));
    if (id && *id >= 0 && *id < kContextIdCount) classes[static_cast<size_t>(*id)] = std::u16string(line.substr(space + 1));
  }
  return classes;
}

// Compares whole feature strings, not prefixes, and returns the ids in the order of `features`. If
// two ids carry the same string, the lower one is taken. One feature without an id fails the whole
// call, so the result has as many ids as there were features.
std::vector<int> findClassIds(const fs::path& idFile, std::span<const std::u16string_view> features) {
  const std::vector<std::u16string> classes = readClassNames(idFile);
  std::vector<int> ids;
  ids.reserve(features.size());
  for (const std::u16string_view feature : features) {
    const auto found = std::find(classes.begin(), classes.end(), feature);
    if (found == classes.end()) throw std::runtime_error(idFile.filename().string() + " has no id for " + toUtf8(feature));
    ids.push_back(static_cast<int>(found - classes.begin()));
  }
  return ids;
}

// Makes a kana-prefix spelling cheaper than its 御 spelling of the same reading and ids by the
// bonus. With 御茶 at 5000 and a bonus of 100, お茶 at 6000 drops to 4900, while at 4800 it stays. A
// negative bonus turns the rule off.
size_t priceKanaPrefixSpellings(std::vector<DicdataElement>& entries, const CleanupParameters& parameters) {
  if (parameters.kanaPrefixBonus < 0.0) return 0;
  std::unordered_map<std::u16string, float> prefixKanji;  // 御 spelling, reading, ids → best value
  for (const auto& e : entries) {
    if (e.word.find(u'御') == std::u16string::npos) continue;
    const auto [it, inserted] = prefixKanji.try_emplace(spellingReadingIdsKey(e.word, e), e.baseValue);
    // Values compare the other way round from costs, so the maximum keeps the cheapest entry of
    // the spelling.
    if (!inserted) it->second = std::max(it->second, e.baseValue);
  }
  const float bonus = static_cast<float>(parameters.kanaPrefixBonus / kCostScale);
  size_t priced = 0;
  for (auto& e : entries) {
    const std::u16string kanji = withPrefixKanji(e.word);
    if (kanji.empty()) continue;
    const auto it = prefixKanji.find(spellingReadingIdsKey(kanji, e));
    if (it == prefixKanji.end() || e.baseValue >= it->second + bonus) continue;
    e.baseValue = it->second + bonus;
    ++priced;
  }
  return priced;
}

// Gives words of 以 and one kanji that are listed as dependent nouns a second entry with the ids of
// the independent adverbial noun, at the same cost. The dependent entry stays. Nothing is added
// when the class table has no adverbial noun.
size_t addStandaloneAdverbialNouns(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes) {
  const std::vector<int> dependent = idsOfClass(classes, u"名詞,非自立,副詞可能");
  const std::vector<int> adverbial = idsOfClass(classes, u"名詞,副詞可能");
  if (adverbial.empty()) return 0;
  auto isDependent = [&](const DicdataElement& e) {
    // Only an entry with the same left and right id counts, since the copy has both of its ids
    // replaced by one.
    return e.lcid == e.rcid && std::find(dependent.begin(), dependent.end(), e.lcid) != dependent.end();
  };
  auto key = [](const DicdataElement& e) { return e.word + u'\t' + e.ruby; };
  std::unordered_set<std::u16string> standing;  // spellings and readings already adverbial nouns
  for (const auto& e : entries) {
    if (e.lcid == adverbial.front()) standing.insert(key(e));
  }
  std::vector<DicdataElement> added;
  for (const auto& e : entries) {
    if (e.word.size() != 2 || e.word[0] != u'以' || !isKanji(e.word[1]) || !isDependent(e)) continue;
    // The insertion doubles as the test: it fails for a word that is an adverbial noun already and
    // for one copied earlier in this loop, so no spelling and reading is added twice.
    if (!standing.insert(key(e)).second) continue;
    DicdataElement copy = e;
    copy.lcid = copy.rcid = adverbial.front();
    added.push_back(std::move(copy));
  }
  entries.insert(entries.end(), added.begin(), added.end());
  return added.size();
}

// Where a reading has a katakana proper noun and a cheaper kanji personal name, the kanji name
// also gets the katakana entry's ids at its own cost. Say コバヤシ is listed as a company at 8000 and
// 小林 as a surname at 5000: 小林 then joins with the company's ids at 5000, so those ids alone no
// longer favour the katakana spelling.
size_t addKanjiNamesWithKatakanaIds(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes) {
  std::unordered_map<std::u16string, size_t> names;  // reading -> the cheapest kanji name
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    if (!hasClass(classes, e.lcid, u"名詞,固有名詞,人名") || !std::any_of(e.word.begin(), e.word.end(), isKanji)) continue;
    auto [it, inserted] = names.emplace(e.ruby, i);
    if (!inserted && e.baseValue > entries[it->second].baseValue) it->second = i;
  }
  auto key = [](const DicdataElement& e) { return spellingReadingIdsKey(e.word, e); };
  std::unordered_map<std::u16string, size_t> present;
  // Maps a word to its position, where positions from `listed` on mean places in `added`. The new
  // entries are kept apart until the end because appending to `entries` inside the loop would
  // invalidate the reference `e`.
  for (size_t i = 0; i < entries.size(); ++i) present.emplace(key(entries[i]), i);
  std::vector<DicdataElement> added;
  size_t changed = 0;
  const size_t listed = entries.size();
  for (size_t i = 0; i < listed; ++i) {
    const auto& e = entries[i];
    if (e.word != e.ruby || !allKatakana(e.word) || !hasClass(classes, e.lcid, u"名詞,固有名詞")) continue;
    const auto it = names.find(e.ruby);
    // A name that is no cheaper than the katakana spelling gets no twin.
    if (it == names.end() || entries[it->second].baseValue <= e.baseValue) continue;
    DicdataElement twin = entries[it->second];
    twin.lcid = e.lcid;
    twin.rcid = e.rcid;
    // A name already listed with those ids (a company 小林 beside the surname) costs no more than the name.
    if (const auto at = present.find(key(twin)); at != present.end()) {
      // The word may be one of the entries or a twin made earlier in this loop. Its value is only
      // ever raised, so an entry that is already cheaper keeps its price.
      float& value = at->second < listed ? entries[at->second].baseValue : added[at->second - listed].baseValue;
      if (value < twin.baseValue) {
        value = twin.baseValue;
        ++changed;
      }
      continue;
    }
    present.emplace(key(twin), listed + added.size());
    added.push_back(std::move(twin));
    ++changed;
  }
  entries.insert(entries.end(), added.begin(), added.end());
  return changed;
}

// Applies two independent filters, each with its own switch. An entry that fails both is counted
// under unfitSurfaces alone, because the first match returns. It removes entries, so anything kept
// by position has to be built after it; importEntries copies the ipadic costs only then.
void dropUnfitEntries(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                      const CleanupParameters& parameters, ImportReport& report) {
  std::erase_if(entries, [&](const DicdataElement& e) {
    if (parameters.dropUnfitSurfaces && !surfaceFitsReading(e.word, e.ruby)) {
      ++report.unfitSurfaces;
      return true;
    }
    const bool withKatakana = std::any_of(e.word.begin(), e.word.end(), isKatakana);
    // For particles, auxiliaries, dependent nouns and special nouns a single katakana character is
    // enough to drop the entry. Symbols, fillers and the class その他 go only when the spelling is
    // katakana throughout.
    if (parameters.dropKatakanaFunctionWords &&
        ((withKatakana && (hasClass(classes, e.lcid, u"助詞") || hasClass(classes, e.lcid, u"助動詞") ||
                           hasClass(classes, e.lcid, u"名詞,非自立") || hasClass(classes, e.lcid, u"名詞,特殊"))) ||
         (allKatakana(e.word) && (hasClass(classes, e.lcid, u"記号") || hasClass(classes, e.lcid, u"その他") ||
                                  hasClass(classes, e.lcid, u"フィラー"))))) {
      ++report.katakanaFunctionWords;
      return true;
    }
    return false;
  });
}

namespace {

// Whether edict marks the entry's spelling and reading (P) (CleanupParameters::commonSpellings).
bool isCommonSpelling(const DicdataElement& e, const CleanupParameters& parameters) {
  return parameters.commonSpellings && parameters.commonSpellings->contains(e.word + u'\t' + e.ruby);
}

// Surface TAB reading of each spelling `counts` shows at least once; none without counts.
std::unordered_set<std::u16string> countedSpellings(const CorpusCounts* counts) {
  std::unordered_set<std::u16string> spellings;
  if (!counts) return spellings;
  for (const auto& [key, n] : *counts) {
    // The ids are left out of the key, so a spelling counted under one class is taken as shown for
    // its other classes too.
    if (n > 0) spellings.insert(key.word + u'\t' + key.ruby);
  }
  return spellings;
}

}  // namespace

namespace {

// Whether general text (UniDic, `general`) lists the spelling under the reading, in any class.
bool listedByGeneral(const GeneralCosts* general, const DicdataElement& e) {
  if (!general) return false;
  // The map is ordered by spelling, reading and id. Searching with the smallest int lands on the
  // first id of this spelling and reading, if there is one, so a single comparison afterwards
  // answers for all classes.
  const auto it = general->lower_bound({e.word, e.ruby, std::numeric_limits<int>::min()});
  return it != general->end() && std::get<0>(it->first) == e.word && std::get<1>(it->first) == e.ruby;
}

// A place name with the particle が or の written inside it (桜ケ作, 霞ヶ浦, 自由が丘, 三ノ輪): its
// reading is that of a clause, noun, particle and noun or verb.
bool readsAParticleWithin(const DicdataElement& e) {
  // The bounds leave out the first and last character so that both neighbours exist; a word of
  // fewer than three characters cannot match.
  for (size_t i = 1; i + 1 < e.word.size(); ++i) {
    const char16_t c = e.word[i];
    if (c == u'ケ' || c == u'ヶ' || c == u'が' || c == u'ガ' || c == u'ノ' || c == u'の') {
      if (isKanji(e.word[i - 1]) && isKanji(e.word[i + 1])) return true;
    }
  }
  return false;
}

}  // namespace

// Charges each entry for its class in one pass. Personal names, places and other proper nouns
// exclude each other, while the penalties for short katakana words and for places with a particle
// inside are added on top. A katakana place name of two characters, for example, pays
// placeNamePenalty and shortKatakanaNamePenalty together.
size_t applyClassPenalties(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                           const CleanupParameters& parameters, const std::unordered_set<std::u16string>& corpusNames,
                           const std::unordered_set<std::u16string>& commonPlaces, const GeneralCosts* general) {
  size_t changed = 0;
  for (auto& e : entries) {
    double penalty = 0.0;
    if (hasClass(classes, e.lcid, u"名詞,固有名詞,人名")) penalty = parameters.personNamePenalty;
    else if (hasClass(classes, e.lcid, u"名詞,固有名詞,地域")) {
      // A negative seenKanjiPlaceNamePenalty turns off both cheaper rates at once, for names the
      // corpus shows and for common places, because both of them require kanjiName.
      const bool kanjiName = parameters.seenKanjiPlaceNamePenalty >= 0.0 && e.word.size() >= 2 &&
                             std::all_of(e.word.begin(), e.word.end(), isKanji);
      penalty = kanjiName && corpusNames.contains(e.word)          ? parameters.seenKanjiPlaceNamePenalty
                : kanjiName && commonPlaces.contains(placeNameKey(e)) ? parameters.commonPlaceNamePenalty
                                                                      : parameters.placeNamePenalty;
      // The surcharge is for names nobody vouches for: one sighting in the corpus, a place in
      // commonPlaces or a listing in general text under this reading is enough to escape it.
      if (readsAParticleWithin(e) && !corpusNames.contains(e.word) && !commonPlaces.contains(placeNameKey(e)) &&
          !listedByGeneral(general, e)) {
        penalty += parameters.particlePlaceNamePenalty;
      }
    }
    else if (hasClass(classes, e.lcid, u"名詞,固有名詞") && !hasClass(classes, e.lcid, u"名詞,固有名詞,組織") &&
             !isCommonSpelling(e, parameters)) {
      penalty = parameters.properNounPenalty;
    }
    if ((hasClass(classes, e.lcid, u"名詞,固有名詞,組織") || hasClass(classes, e.lcid, u"名詞,固有名詞,地域")) &&
        e.word.size() <= 2 && allKatakana(e.word)) {
      penalty += parameters.shortKatakanaNamePenalty;
    }
    if (hasClass(classes, e.lcid, u"名詞,一般") && e.word.size() <= 2 && allKatakana(e.word)) {
      penalty += parameters.shortKatakanaNounPenalty;
    }
    if (penalty == 0.0) continue;
    e.baseValue -= static_cast<float>(penalty / kCostScale);
    ++changed;
  }
  return changed;
}

namespace {

// The kanji of kanjidic whose fields `keep` accepts (each field as the letter and the rest up to the
// next space), sorted.
template <typename Keep>
std::u16string readKanjiWhere(const fs::path& kanjidicFile, Keep keep) {
  const std::u16string text = decodeEucJp(readFile(kanjidicFile), kanjidicFile.filename().string());
  std::u16string kept;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string_view line = std::u16string_view(text).substr(start, end - start);
    start = end + 1;
    if (line.size() < 2 || !isKanji(line[0]) || line[1] != u' ') continue;
    bool wanted = false;
    // A space opens a field, and the bound guarantees a letter and at least one character after
    // it. The field G8 reaches `keep` as the letter G and the digits "8". The scan ends at the
    // first field accepted.
    for (size_t i = 1; i + 2 < line.size() && !wanted; ++i) {
      if (line[i] != u' ') continue;
      const size_t fieldEnd = std::min(line.find(u' ', i + 1), line.size());
      wanted = keep(line[i + 1], line.substr(i + 2, fieldEnd - i - 2));
    }
    if (wanted) kept.push_back(line[0]);
  }
  // Sorted because the kanji sets are searched with binary_search.
  std::sort(kept.begin(), kept.end());
  return kept;
}

// Accepts one or two ASCII digits and nothing else, so that 10 is read as ten and a longer or
// partly numeric field is no grade.
bool isGrade(std::u16string_view digits, int lowest, int highest) {
  if (digits.empty() || digits.size() > 2 || !std::all_of(digits.begin(), digits.end(), [](char16_t d) { return d >= u'0' && d <= u'9'; })) {
    return false;
  }
  const int grade = digits.size() == 1 ? digits[0] - u'0' : (digits[0] - u'0') * 10 + (digits[1] - u'0');
  return grade >= lowest && grade <= highest;
}

}  // namespace

// A kanji is common when it has a frequency field, whatever its rank, or a grade from 1 to 8.
// readGradedKanji differs on both counts: it also takes the grades 9 and 10 and ignores frequency,
// so neither set need contain the other.
std::u16string readCommonKanji(const fs::path& kanjidicFile) {
  return readKanjiWhere(kanjidicFile, [](char16_t field, std::u16string_view digits) {
    return (field == u'F' && !digits.empty() && digits[0] >= u'0' && digits[0] <= u'9') ||
           (field == u'G' && isGrade(digits, 1, 8));
  });
}

std::u16string readGradedKanji(const fs::path& kanjidicFile) {
  return readKanjiWhere(kanjidicFile, [](char16_t field, std::u16string_view digits) {
    return field == u'G' && isGrade(digits, 1, 10);
  });
}

// Pairs nouns written partly in hiragana with the all-kanji spellings of the same reading and ids.
// The result runs parallel to `entries` by position, so nothing may be removed or reordered before
// applyMixedWritingPenalty and applyRareKanjiPenalty have used it.
std::vector<Writing> writingPairs(const std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes) {
  auto isHiragana = [](char16_t c) { return c >= 0x3041 && c <= 0x3096; };
  std::vector<Writing> writings(entries.size(), Writing::kOther);
  std::unordered_map<std::u16string, std::vector<size_t>> kanjiOnly;  // reading and ids → entries
  auto key = [](const DicdataElement& e) {
    std::u16string k = e.ruby;
    k.push_back(static_cast<char16_t>(e.lcid));
    k.push_back(static_cast<char16_t>(e.rcid));
    return k;
  };
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& w = entries[i].word;
    if (hasClass(classes, entries[i].lcid, u"名詞") && !w.empty() && std::all_of(w.begin(), w.end(), isKanji)) {
      kanjiOnly[key(entries[i])].push_back(i);
    }
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& w = entries[i].word;
    if (!hasClass(classes, entries[i].lcid, u"名詞") || std::none_of(w.begin(), w.end(), isHiragana) ||
        std::none_of(w.begin(), w.end(), isKanji) ||
        !std::all_of(w.begin(), w.end(), [&](char16_t c) { return isKanji(c) || isHiragana(c); })) {
      continue;
    }
    const auto it = kanjiOnly.find(key(entries[i]));
    if (it == kanjiOnly.end()) continue;
    const size_t kanjiCount = static_cast<size_t>(std::count_if(w.begin(), w.end(), isKanji));
    for (size_t j : it->second) {
      const auto& k = entries[j].word;
      // The kanji spelling holds the mixed one's kanji and more (見ごと and 見事, not こう大 and 高大).
      if (k.size() <= kanjiCount ||
          !std::all_of(w.begin(), w.end(), [&](char16_t c) { return !isKanji(c) || k.find(c) != std::u16string::npos; })) {
        continue;
      }
      // One mixed spelling may mark several kanji spellings, and one kanji spelling may be marked
      // by several mixed ones; setting the mark again changes nothing.
      writings[i] = Writing::kMixed;
      writings[j] = Writing::kKanji;
    }
  }
  return writings;
}

size_t applyMixedWritingPenalty(std::vector<DicdataElement>& entries, const std::vector<Writing>& writings,
                                const CleanupParameters& parameters) {
  if (parameters.mixedWritingPenalty == 0.0) return 0;
  size_t changed = 0;
  // The second bound leaves alone entries appended after the pairs were worked out, which have no
  // mark.
  for (size_t i = 0; i < entries.size() && i < writings.size(); ++i) {
    if (writings[i] != Writing::kMixed) continue;
    entries[i].baseValue -= static_cast<float>(parameters.mixedWritingPenalty / kCostScale);
    ++changed;
  }
  return changed;
}

// Charges words other than nouns and symbols for being spelt in katakana when the dictionary has
// the reading with hiragana too. Nouns have a rule of their own, applyKatakanaNounVariantPenalty,
// since many of them are properly katakana.
size_t applyKatakanaVariantPenalty(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                                   const CleanupParameters& parameters) {
  if (parameters.katakanaVariantPenalty == 0.0) return 0;
  std::unordered_set<std::u16string> hiraganaSpelt;  // readings some entry spells in hiragana
  for (const auto& e : entries) {
    // The first comparison says that the spelling is the reading written in kana, the second that
    // converting changed something, so at least one character was hiragana.
    if (toKatakana(e.word) == e.ruby && toKatakana(e.word) != e.word) hiraganaSpelt.insert(e.ruby);
  }
  size_t changed = 0;
  for (auto& e : entries) {
    // Katakana throughout, or a katakana stem with kana endings (スる, キレる).
    const bool katakanaSpelt = std::any_of(e.word.begin(), e.word.end(), isKatakana) &&
                               std::all_of(e.word.begin(), e.word.end(), [](char16_t c) {
                                 return isKatakana(c) || c == u'ー' || (c >= 0x3041 && c <= 0x3096);
                               });
    if (!katakanaSpelt || hasClass(classes, e.lcid, u"名詞") || hasClass(classes, e.lcid, u"記号") ||
        !hiraganaSpelt.contains(e.ruby)) {
      continue;
    }
    e.baseValue -= static_cast<float>(parameters.katakanaVariantPenalty / kCostScale);
    ++changed;
  }
  return changed;
}

// A noun of one kanji whose reading is also that of a one-hiragana particle or prefix pays a
// penalty, as 葉 read ハ does beside は. When both exist, the particle's penalty is taken and the
// prefix's is not added.
size_t applyParticleHomophonePenalty(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                                     const CleanupParameters& parameters, const CorpusCounts* counts,
                                     const GeneralCosts* general) {
  if (parameters.particleHomophonePenalty == 0.0 && parameters.prefixHomophonePenalty == 0.0) return 0;
  std::unordered_set<std::u16string> particleReadings, prefixReadings;
  for (const auto& e : entries) {
    if (e.word.size() != 1 || e.word[0] < 0x3041 || e.word[0] > 0x3096) continue;
    if (hasClass(classes, e.lcid, u"助詞")) particleReadings.insert(e.ruby);
    if (hasClass(classes, e.lcid, u"接頭詞")) prefixReadings.insert(e.ruby);
  }
  size_t changed = 0;
  for (auto& e : entries) {
    if (e.word.size() != 1 || !isKanji(e.word[0]) || !hasClass(classes, e.lcid, u"名詞")) continue;
    // The exemption is for plain common nouns and needs both sources: the corpus must show the
    // word with these very ids often enough, and general text must rate it below the limit.
    // Without either table no noun is exempt.
    if (counts && general && parameters.particleHomophoneSeenCount > 0.0 && hasClass(classes, e.lcid, u"名詞,一般")) {
      const auto seen = counts->find(CorpusCountKey{e.word, e.ruby, e.lcid, e.rcid});
      const auto rated = general->find({e.word, e.ruby, e.lcid});
      if (seen != counts->end() && static_cast<double>(seen->second) >= parameters.particleHomophoneSeenCount &&
          rated != general->end() && rated->second < parameters.particleHomophoneCommonBelow) {
        continue;
      }
    }
    const double penalty = particleReadings.contains(e.ruby) ? parameters.particleHomophonePenalty
                           : prefixReadings.contains(e.ruby) ? parameters.prefixHomophonePenalty
                                                             : 0.0;
    if (penalty == 0.0) continue;
    e.baseValue -= static_cast<float>(penalty / kCostScale);
    ++changed;
  }
  return changed;
}

// A listing counts whatever its class: one appearance of the kanji with this reading in the corpus
// counts or the general costs spares its noun entries.
size_t applyUnlistedOneKanjiNounPenalty(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                                        const CorpusCounts& counts, const GeneralCosts& general,
                                        const CleanupParameters& parameters) {
  if (parameters.unlistedOneKanjiNounPenalty == 0.0) return 0;
  std::set<std::pair<std::u16string, std::u16string>> listed;  // spelling, reading
  for (const auto& [key, n] : counts) {
    if (key.word.size() == 1) listed.emplace(key.word, key.ruby);
  }
  for (const auto& [key, cost] : general) {
    if (std::get<0>(key).size() == 1) listed.emplace(std::get<0>(key), std::get<1>(key));
  }
  size_t changed = 0;
  for (auto& e : entries) {
    if (e.word.size() != 1 || !isKanji(e.word[0]) || !hasClass(classes, e.lcid, u"名詞,一般") ||
        listed.contains({e.word, e.ruby})) {
      continue;
    }
    e.baseValue -= static_cast<float>(parameters.unlistedOneKanjiNounPenalty / kCostScale);
    ++changed;
  }
  return changed;
}

// Finds verb and adjective forms that still carry the commonest ipadic cost of their left id. If
// most forms of an id cost 7000, only those at exactly 7000 are considered. They pay when some
// word of the reading is marked or listed as common while neither source lists this spelling with
// it.
size_t applyDefaultCostPenalty(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                               const std::vector<int>& ipadicCosts, const CorpusCounts& counts,
                               const GeneralCosts& general, const std::unordered_set<std::u16string>& common,
                               const CleanupParameters& parameters) {
  if (parameters.defaultCostFormPenalty == 0.0) return 0;
  // The penalty of an entry's class: the independent verbs' and adjectives' forms', or none.
  auto penaltyOf = [&](int id) {
    if (hasClass(classes, id, u"動詞,自立") || hasClass(classes, id, u"形容詞,自立")) return parameters.defaultCostFormPenalty;
    return 0.0;
  };
  // ipadicCosts covers the entries as first read, by position, so those must still head the vector
  // in the same order. Words appended since lie beyond `n` and are not judged.
  const size_t n = std::min(ipadicCosts.size(), entries.size());
  // Per left id, its most frequent ipadic cost.
  std::unordered_map<int, std::unordered_map<int, size_t>> costsById;
  for (size_t i = 0; i < n; ++i) {
    if (penaltyOf(entries[i].lcid) != 0.0) ++costsById[entries[i].lcid][ipadicCosts[i]];
  }
  std::unordered_map<int, int> defaultCost;
  for (const auto& [id, tally] : costsById) {
    // The larger tally wins, and at equal tallies the lower cost counts as the greater element.
    // Without the second rule the choice would depend on the hash map's order.
    const auto most = std::max_element(tally.begin(), tally.end(), [](const auto& a, const auto& b) {
      return a.second != b.second ? a.second < b.second : a.first > b.first;
    });
    defaultCost[id] = most->first;
  }
  std::unordered_set<std::u16string> measured;   // surface TAB reading the corpus or UniDic lists
  std::unordered_set<std::u16string> vouched;    // readings with a word edict marks (P) or UniDic lists
  for (const auto& [key, count] : counts) measured.insert(key.word + u'\t' + key.ruby);
  for (const auto& [key, cost] : general) {
    measured.insert(std::get<0>(key) + u'\t' + std::get<1>(key));
    vouched.insert(std::get<1>(key));
  }
  for (const auto& spelling : common) vouched.insert(spelling.substr(spelling.find(u'\t') + 1));
  size_t changed = 0;
  for (size_t i = 0; i < n; ++i) {
    DicdataElement& e = entries[i];
    const auto d = defaultCost.find(e.lcid);
    if (d == defaultCost.end() || ipadicCosts[i] != d->second || !vouched.contains(e.ruby) ||
        measured.contains(e.word + u'\t' + e.ruby)) {
      continue;
    }
    e.baseValue -= static_cast<float>(penaltyOf(e.lcid) / kCostScale);
    ++changed;
  }
  return changed;
}

// Divides readings by whether the corpus shows them. Where it does not and some entry's spelling
// is marked common, the unmarked spellings pay unmarkedHomophonePenalty, whatever their class.
// Where it does and a common spelling exists, only common nouns with kanji that are neither common
// nor shown pay unshownHomophonePenalty.
size_t applyUnmarkedHomophonePenalty(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                                     const CorpusCounts& counts, const CleanupParameters& parameters) {
  if (!parameters.commonSpellings) return 0;
  std::unordered_set<std::u16string> shownReadings, shownSpellings;
  for (const auto& [key, count] : counts) {
    shownReadings.insert(key.ruby);
    shownSpellings.insert(key.word + u'\t' + key.ruby);
  }
  auto listed = [&](const DicdataElement& e) { return parameters.commonSpellings->contains(e.word + u'\t' + e.ruby); };
  // Wider than `listed`: commonKanjiSpellings counts too, but only for readings the corpus shows.
  // It is searched by bisection, so it must be sorted by spelling and then reading.
  auto common = [&](const DicdataElement& e) {
    return listed(e) || (parameters.commonKanjiSpellings &&
                         std::binary_search(parameters.commonKanjiSpellings->begin(),
                                            parameters.commonKanjiSpellings->end(), std::pair{e.word, e.ruby}));
  };
  auto commonNoun = [&](const DicdataElement& e) {
    return hasClass(classes, e.lcid, u"名詞") && !hasClass(classes, e.lcid, u"名詞,固有名詞") &&
           !hasClass(classes, e.lcid, u"名詞,数") && std::any_of(e.word.begin(), e.word.end(), isKanji);
  };
  std::unordered_set<std::u16string> unshown;    // readings the corpus never shows that have a (P) spelling
  std::unordered_set<std::u16string> contested;  // readings the corpus shows that have a (P) spelling
  for (const auto& e : entries) {
    if (!shownReadings.contains(e.ruby)) {
      if (listed(e)) unshown.insert(e.ruby);
    } else if (common(e)) {
      contested.insert(e.ruby);
    }
  }
  size_t changed = 0;
  for (auto& e : entries) {
    double penalty = 0.0;
    if (unshown.contains(e.ruby)) {
      if (!listed(e)) penalty = parameters.unmarkedHomophonePenalty;
    } else if (contested.contains(e.ruby) && !common(e) && commonNoun(e) &&
               !shownSpellings.contains(e.word + u'\t' + e.ruby)) {
      penalty = parameters.unshownHomophonePenalty;
    }
    if (penalty == 0.0) continue;
    e.baseValue -= static_cast<float>(penalty / kCostScale);
    ++changed;
  }
  return changed;
}

size_t applyLiteraryFormPenalty(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                                const CorpusCounts& counts, const CleanupParameters& parameters) {
  if (parameters.literaryFormPenalty == 0.0) return 0;
  size_t changed = 0;
  for (auto& e : entries) {
    // The sixth field of a class name is the inflected form, counted from 0 as 5. A classical form
    // the corpus shows with these same ids is spared.
    if (!hasClass(classes, e.lcid, u"形容詞") || commaField(classes[static_cast<size_t>(e.lcid)], 5) != u"文語基本形" ||
        counts.contains({e.word, e.ruby, e.lcid, e.rcid})) {
      continue;
    }
    e.baseValue -= static_cast<float>(parameters.literaryFormPenalty / kCostScale);
    ++changed;
  }
  return changed;
}

// Raises the listed nouns to the cheapest kana spelling of the same reading and ids plus the
// margin. With ごみ at 4000 and a margin of 500, a kanji spelling at 4200 goes to 4500 and one at
// 5000 stays. A spelling the corpus shows is left alone, as is one with no kana counterpart.
size_t applyUsuallyKanaFloor(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                             const CorpusCounts* counts, const CleanupParameters& parameters) {
  if (parameters.usuallyKanaMargin < 0.0 || !parameters.usuallyKanaNouns) return 0;
  auto kanaOnly = [](std::u16string_view w) {
    return !w.empty() && std::all_of(w.begin(), w.end(), [](char16_t c) { return isHiragana(c) || isKatakanaOrLongMark(c); });
  };
  auto idsKey = [](const DicdataElement& e) {
    return e.ruby + u'\t' + static_cast<char16_t>(e.lcid) + static_cast<char16_t>(e.rcid);
  };
  std::unordered_map<std::u16string, double> cheapestKana;  // reading and ids → the cheapest kana spelling
  for (const auto& e : entries) {
    if (!kanaOnly(e.word)) continue;
    const auto [it, fresh] = cheapestKana.try_emplace(idsKey(e), costOf(e));
    if (!fresh) it->second = std::min(it->second, costOf(e));
  }
  const auto shown = countedSpellings(counts);
  size_t raised = 0;
  for (auto& e : entries) {
    if (!hasClass(classes, e.lcid, u"名詞") || hasClass(classes, e.lcid, u"名詞,固有名詞")) continue;
    const std::u16string spelling = e.word + u'\t' + e.ruby;
    if (!parameters.usuallyKanaNouns->contains(spelling) || shown.contains(spelling)) continue;
    if (const auto kana = cheapestKana.find(idsKey(e)); kana != cheapestKana.end()) {
      raised += raiseCost(e, kana->second + parameters.usuallyKanaMargin);
    }
  }
  return raised;
}

// Prices a contracted form such as てる so that it costs about as much as the path it shortens,
// particle て and then いる. That path costs the verb's link to て, then て, the link to いる and いる
// itself; taking off the verb's link to てる gives the target. Prices are only lowered, and a
// negative contractionCharge turns the rule off.
size_t priceContractedForms(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                            const Matrix& matrix, const ConnectionCounts& transitions, const CleanupParameters& parameters) {
  if (parameters.contractionCharge < 0.0) return 0;
  auto inMatrix = [&](int id) { return id >= 0 && id < matrix.rows && id < matrix.columns; };
  // The particles the contraction swallows: the cheapest て and で that join clauses.
  struct Particle {
    char16_t kana, reading;
    const DicdataElement* entry = nullptr;
  };
  // て must come before で: the targets of the て forms are recorded in the first turn and serve as a
  // lower bound in the second.
  std::array<Particle, 2> particles = {{{u'て', u'テ'}, {u'で', u'デ'}}};
  for (auto& p : particles) {
    for (const auto& e : entries) {
      if (e.word.size() == 1 && e.word[0] == p.kana && e.ruby == std::u16string(1, p.reading) &&
          hasClass(classes, e.lcid, u"助詞,接続助詞") && inMatrix(e.lcid) && inMatrix(e.rcid) &&
          (!p.entry || costOf(e) < costOf(*p.entry))) {
        // A pointer into `entries` is kept, which is sound because the function adds and removes
        // nothing.
        p.entry = &e;
      }
    }
  }
  // A kana form of a dependent verb, in a class of its own ids, that starts with `kana`.
  auto dependentFormOf = [&](const DicdataElement& e, char16_t kana, char16_t reading) {
    return e.lcid == e.rcid && inMatrix(e.lcid) && !e.word.empty() && e.word[0] == kana && e.ruby.size() == e.word.size() &&
           e.ruby[0] == reading && hasClass(classes, e.lcid, u"動詞,非自立");
  };
  // いる's forms, the dependent verbs of the plain 一段 class (い, いる, いれ ...), by class and ending.
  std::map<std::pair<int, std::u16string>, double> fullForms;  // (class, the ending after い) → cost
  for (const auto& e : entries) {
    if (!dependentFormOf(e, u'い', u'イ')) continue;
    const std::u16string_view c = classes[static_cast<size_t>(e.lcid)];
    // Field 4 is the conjugation type and field 6 the base form, where "*" means that the class is
    // not tied to one verb. Each form is stored under its ending: い itself with an empty one, いる
    // with る.
    if (commaField(c, 4) == u"一段" && commaField(c, 6) == u"*") fullForms.emplace(std::pair{e.lcid, e.word.substr(1)}, costOf(e));
  }
  // What joining a verb to the particle saves over joining it to `form`: the matrix's difference,
  // averaged over the corpus's transitions into the particle.
  auto joiningSaving = [&](int particle, int form) {
    double sum = 0.0, n = 0.0;
    for (const auto& [pair, count] : transitions) {
      if (pair.second != particle || !inMatrix(pair.first)) continue;
      sum += static_cast<double>(count) * (matrix.cost(pair.first, particle) - matrix.cost(pair.first, form));
      n += static_cast<double>(count);
    }
    return n > 0.0 ? std::optional<double>(sum / n) : std::nullopt;
  };
  std::map<std::pair<int, std::u16string>, double> teTargets;  // the て forms' costs, for the で forms' floor
  size_t lowered = 0;
  for (const auto& p : particles) {
    if (!p.entry) continue;
    std::map<int, std::optional<double>> savings;  // by the form's class
    for (auto& e : entries) {
      if (!dependentFormOf(e, p.kana, p.reading)) continue;
      const auto key = std::pair{e.lcid, e.word.substr(1)};
      const auto full = fullForms.find(key);
      if (full == fullForms.end()) continue;
      auto saving = savings.find(e.lcid);
      // The average runs over all the transitions, so it is worked out once for each class and
      // reused for that class's other forms.
      if (saving == savings.end()) saving = savings.emplace(e.lcid, joiningSaving(p.entry->lcid, e.lcid)).first;
      if (!saving->second) continue;
      // With て at 1000, its link to いる at 200, いる at 3000, a saving of -500 and a charge of 300,
      // てる is aimed at 4000. The contracted form's own left id serves for the link into いる because
      // the key matched both on the same class.
      double target = costOf(*p.entry) + matrix.cost(p.entry->rcid, e.lcid) + full->second + *saving->second +
                      parameters.contractionCharge;
      if (p.kana == u'て') {
        teTargets[key] = target;
      } else if (const auto te = teTargets.find(key); te != teTargets.end()) {
        // A で form is not priced below the て form with the same class and ending, so where the two
        // targets cross the て form's is used.
        target = std::max(target, te->second);
      }
      if (costOf(e) > target) {
        e.baseValue = engineValue(static_cast<int>(std::lround(target)));
        ++lowered;
      }
    }
  }
  return lowered;
}

// Charges nouns of two katakana in which each character is also the reading of a one-hiragana
// particle, as in ニモ beside に and も. The characters can be compared with the readings directly
// because both are katakana.
size_t applyParticlePairPenalty(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                                const CleanupParameters& parameters) {
  if (parameters.particlePairPenalty == 0.0) return 0;
  std::unordered_set<char16_t> particles;  // katakana readings of one-hiragana particles
  for (const auto& e : entries) {
    if (e.word.size() == 1 && e.word[0] >= 0x3041 && e.word[0] <= 0x3096 && e.ruby.size() == 1 &&
        hasClass(classes, e.lcid, u"助詞")) {
      particles.insert(e.ruby[0]);
    }
  }
  size_t changed = 0;
  for (auto& e : entries) {
    if (e.word.size() != 2 || !allKatakana(e.word) || !particles.contains(e.word[0]) || !particles.contains(e.word[1]) ||
        !(hasClass(classes, e.lcid, u"名詞,一般") || hasClass(classes, e.lcid, u"名詞,サ変接続") ||
          hasClass(classes, e.lcid, u"名詞,接尾"))) {
      continue;
    }
    e.baseValue -= static_cast<float>(parameters.particlePairPenalty / kCostScale);
    ++changed;
  }
  return changed;
}

namespace {

// A spelling in Latin, Greek or Cyrillic letters alone (π, ＡＢＣ).
bool isLetterSpelling(std::u16string_view word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char16_t c) {
    return latinLetter(c) != 0 || (c >= 0x0370 && c <= 0x03FF) || (c >= 0x0400 && c <= 0x04FF);
  });
}

}  // namespace

size_t applyLetterSpellingPenalty(std::vector<DicdataElement>& entries, const CleanupParameters& parameters) {
  if (parameters.letterSpellingPenalty == 0.0) return 0;
  size_t changed = 0;
  for (auto& e : entries) {
    if (!isLetterSpelling(e.word)) continue;
    e.baseValue -= static_cast<float>(parameters.letterSpellingPenalty / kCostScale);
    ++changed;
  }
  return changed;
}

// Decides by backtracking whether `variant` is `common` with runs of kanji put in hiragana or
// okurigana left out. 打ちあける fits 打ち明ける, with あ standing for 明, and 差戻す fits 差し戻す, with し dropped.
// A variant without a kanji, or equal to the common spelling, is refused.
bool writesKanaVariant(std::u16string_view variant, std::u16string_view common) {
  if (variant == common || std::none_of(variant.begin(), variant.end(), isKanji)) return false;
  // Whether variant[i..] spells common[j..] so; `afterKanji`: common[j - 1] is a kanji kept, or
  // okurigana left out after one.
  std::function<bool(size_t, size_t, bool)> spells = [&](size_t i, size_t j, bool afterKanji) {
    // Both spellings have to end together; leftover characters in the variant mean this branch
    // does not fit.
    if (j == common.size()) return i == variant.size();
    const char16_t c = common[j];
    if (i < variant.size() && variant[i] == c && spells(i + 1, j + 1, isKanji(c))) return true;
    // Passing true on lets a whole run of okurigana go. Once one kana of the run is kept, the call
    // above passes false and the rest of the run must be kept as well.
    if (isHiragana(c) && afterKanji && spells(i, j + 1, true)) return true;
    if (!isKanji(c)) return false;
    // A run of kanji written as a run of kana.
    for (size_t r = j + 1; r <= common.size() && isKanji(common[r - 1]); ++r) {
      for (size_t k = i + 1; k <= variant.size() && isHiragana(variant[k - 1]); ++k) {
        if (spells(k, r, false)) return true;
      }
    }
    return false;
  };
  return spells(0, 0, false);
}

// Keeps the variants of a common spelling, and their inflected forms, at least
// commonSpellingMargin dearer than the same form in the common spelling. The pairs are those given
// plus those found among the entries. Each pair loses its shared ending, and the rest is exchanged
// in the entries that begin with the variant's stem.
size_t applyCommonSpellingFloor(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                                const CleanupParameters& parameters, const CorpusCounts* counts) {
  if (!parameters.spellingVariants || parameters.commonSpellingMargin < 0.0) return 0;
  // Positions sorted by spelling, so that equal spellings and those with one prefix form a range
  // that lower_bound finds. The entries themselves stay in place, and their spellings must not
  // change while this index is in use.
  std::vector<size_t> order(entries.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return entries[a].word < entries[b].word; });
  auto firstFrom = [&](std::u16string_view word) {  // the first entry of `order` spelt `word` or after it
    return std::lower_bound(order.begin(), order.end(), word,
                            [&](size_t i, std::u16string_view w) { return entries[i].word < w; });
  };
  auto spelt = [&](std::u16string_view word) {  // the entries of this spelling, as a range of `order`
    const auto first = firstFrom(word);
    auto last = first;
    while (last != order.end() && entries[*last].word == word) ++last;
    return std::pair{first, last};
  };
  auto shown = [&](const DicdataElement& e) -> uint64_t {
    if (!counts) return 0;
    const auto it = counts->find({e.word, e.ruby, e.lcid, e.rcid});
    return it == counts->end() ? 0 : it->second;
  };
  // The dictionary's own spellings that write runs of a common spelling's kanji in kana (打ちあける
  // and 払いもどす from UniDic) or leave out runs of its okurigana (差戻す, 飛あがる) are variants too.
  std::vector<SpellingVariant> variants = *parameters.spellingVariants;
  std::set<std::pair<std::u16string, std::u16string>> commons;
  for (const SpellingVariant& v : variants) commons.emplace(v.common, v.reading);
  if (parameters.commonKanjiSpellings) commons.insert(parameters.commonKanjiSpellings->begin(), parameters.commonKanjiSpellings->end());
  std::unordered_map<std::u16string, std::vector<size_t>> byReading;  // of the common spellings
  // The readings are entered first, so the pass over the entries collects only those that can
  // match a common spelling.
  for (const auto& [common, reading] : commons) byReading.try_emplace(reading);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (const auto it = byReading.find(entries[i].ruby); it != byReading.end()) it->second.push_back(i);
  }
  for (const auto& [common, reading] : commons) {
    for (size_t i : byReading[reading]) {
      const DicdataElement& kanji = entries[i];
      if (kanji.word != common) continue;
      for (size_t j : byReading[reading]) {
        const DicdataElement& kana = entries[j];
        if (kana.lcid == kanji.lcid && kana.rcid == kanji.rcid && writesKanaVariant(kana.word, common))
          variants.push_back({kana.word, common, reading});
      }
    }
  }
  // Floors from the costs as they were, so that no pair's order matters.
  std::vector<double> floors(entries.size(), -HUGE_VAL);
  for (const SpellingVariant& v : variants) {
    const std::u16string_view variant = v.variant, common = v.common;
    // A spelling common itself (片づける beside 片付ける, both (P)) is no variant.
    if (variant == common || std::none_of(variant.begin(), variant.end(), isKanji) ||
        commons.contains({v.variant, v.reading}))
      continue;
    size_t shared = 0;
    while (shared < variant.size() && shared < common.size() &&
           variant[variant.size() - 1 - shared] == common[common.size() - 1 - shared])
      ++shared;
    // With no common ending, or with one spelling wholly the ending of the other, there is no
    // differing front part on both sides to exchange.
    if (shared == 0 || shared == variant.size() || shared == common.size()) continue;
    const size_t own = variant.size() - shared;  // the variant's own part: 打 of 打明ける, 青じろ of 青じろい
    size_t kanji = variant.size();               // through its last kanji: 打明, 青
    while (kanji > 0 && isHiragana(variant[kanji - 1])) --kanji;
    // For 打明ける against 打ち明ける the shared ending is 明ける, so `own` is 1 and `kanji` is 2. The search
    // prefix is the longer of the two, 打明, which lets the inflected entry 打明け be found but not
    // other words beginning with 打.
    const std::u16string_view form = variant.substr(0, std::max(own, kanji));
    const size_t ending = variant.size() - kanji;
    if (ending >= v.reading.size()) continue;
    // The kana after the last kanji, ける, are cut from the reading ウチアケル, leaving ウチア. An entry's
    // reading must begin so, which keeps out words with the same kanji read differently.
    const std::u16string_view stem = std::u16string_view(v.reading).substr(0, v.reading.size() - ending);
    const std::u16string_view replacement = common.substr(0, common.size() - shared);
    // Forms of the word's part of speech, from the entries of either spelling (ipadic splits 組合わ|せる):
    // the verb 踏み切る is no form of the noun 踏み切り.
    std::set<std::u16string_view> kinds;
    for (const std::u16string_view spelling : {variant, common}) {
      for (auto [first, last] = spelt(spelling); first != last; ++first) {
        if (entries[*first].ruby == v.reading) kinds.insert(broadClass(classes, entries[*first].lcid));
      }
    }
    for (auto it = firstFrom(form); it != order.end() && entries[*it].word.starts_with(form); ++it) {
      const DicdataElement& e = entries[*it];
      if (!e.ruby.starts_with(stem) || !kinds.contains(broadClass(classes, e.lcid))) continue;
      if (parameters.commonSpellings && parameters.commonSpellings->contains(e.word + u'\t' + e.ruby)) continue;
      // Here 打 is replaced by 打ち, so 打明け becomes 打ち明け, and that entry's cost sets the floor.
      const std::u16string counterpart = std::u16string(replacement) + e.word.substr(own);
      const auto [first, last] = spelt(counterpart);
      for (auto c = first; c != last; ++c) {
        const DicdataElement& other = entries[*c];
        // The comparison needs the same reading and both ids, meaning the same inflected form. A
        // variant the corpus shows more often than the common spelling gets no floor from it.
        if (other.ruby != e.ruby || other.lcid != e.lcid || other.rcid != e.rcid || shown(e) > shown(other)) continue;
        floors[*it] = std::max(floors[*it], costOf(other) + parameters.commonSpellingMargin);
      }
    }
  }
  size_t raised = 0;
  for (size_t i = 0; i < entries.size(); ++i) raised += raiseCost(entries[i], floors[i]);
  return raised;
}

// Raises a symbol whose reading is a katakana word, such as π read パイ, above the cheapest ordinary
// word with that reading. One pass collects the readings, a second finds the cheapest word for
// each, and a third applies the floors.
size_t applySymbolNameFloor(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                            const CleanupParameters& parameters) {
  if (parameters.symbolNameMargin < 0.0) return 0;
  auto symbol = [&](const DicdataElement& e) { return hasClass(classes, e.lcid, u"記号"); };
  auto named = [&](const DicdataElement& e) {
    return symbol(e) && allKatakana(e.ruby) && e.word != e.ruby &&
           std::none_of(e.word.begin(), e.word.end(), [](char16_t c) { return isKatakana(c) || isHiragana(c); });
  };
  std::unordered_map<std::u16string, double> cheapest;  // reading of a named symbol → its cheapest word
  for (const auto& e : entries) {
    if (named(e)) cheapest.emplace(e.ruby, HUGE_VAL);
  }
  if (cheapest.empty()) return 0;
  for (const auto& e : entries) {
    // A name (江洲 read エス) is no word the reading asks for.
    if (symbol(e) || isLetterSpelling(e.word) || hasClass(classes, e.lcid, u"名詞,固有名詞")) continue;
    if (const auto it = cheapest.find(e.ruby); it != cheapest.end()) it->second = std::min(it->second, costOf(e));
  }
  size_t changed = 0;
  for (auto& e : entries) {
    if (named(e)) changed += raiseCost(e, cheapest.at(e.ruby) + parameters.symbolNameMargin);
  }
  return changed;
}

// A katakana noun pays when a noun of the same reading and ids is spelt wholly in common kanji,
// unless the corpus clearly writes it in katakana or it looks like a loanword. `commonKanji` has
// to be sorted. Each exemption has its own evidence, gathered in the tables below before a price
// is changed.
size_t applyKatakanaNounVariantPenalty(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                                       std::u16string_view commonKanji, const CleanupParameters& parameters,
                                       const CorpusCounts* counts, const GeneralCosts* general) {
  if (parameters.katakanaNounVariantPenalty == 0.0) return 0;
  // A reading and its ids as one key.
  auto readingWithIds = [](const std::u16string& ruby, int lcid, int rcid) {
    std::u16string k = ruby;
    k.push_back(static_cast<char16_t>(lcid));
    k.push_back(static_cast<char16_t>(rcid));
    return k;
  };
  auto key = [&](const DicdataElement& e) { return readingWithIds(e.ruby, e.lcid, e.rcid); };
  // Reading and ids of nouns spelt in common kanji only, and whether general text lists any of those
  // spellings.
  std::unordered_map<std::u16string, bool> kanjiSpelt;
  for (const auto& e : entries) {
    if (!e.word.empty() && hasClass(classes, e.lcid, u"名詞") && std::all_of(e.word.begin(), e.word.end(), [&](char16_t c) {
          return isKanji(c) && std::binary_search(commonKanji.begin(), commonKanji.end(), c);
        })) {
      bool& anyListed = kanjiSpelt[key(e)];
      anyListed = anyListed || listedByGeneral(general, e);
    }
  }
  // How often the corpus shows each katakana noun, and the most it shows any other spelling of the same
  // reading and ids, and of the same reading in any class. The reading spelt in hiragana with the same
  // ids is the same word in other kana, no rival of it: ごみ, shown beside ゴミ, speaks for no 五味.
  std::unordered_map<std::u16string, uint64_t> katakanaShown, othersShown, othersOfReading;
  std::unordered_map<std::u16string, std::vector<std::pair<std::u16string, uint64_t>>> hiraganaOfReading;
  if (counts) {
    for (const auto& [k, n] : *counts) {
      std::u16string readingAndIds = readingWithIds(k.ruby, k.lcid, k.rcid);
      if (allKatakana(k.word)) {
        katakanaShown[k.word + u'\t' + readingAndIds] += n;
      } else {
        // Updated before the two exceptions below, so hiragana and letter spellings count as
        // rivals with the same ids even when they are left out of the comparison across classes.
        uint64_t& most = othersShown[readingAndIds];
        most = std::max(most, n);
        if (parameters.katakanaHiraganaNoRival && toKatakana(k.word) == k.ruby) {
          // These are kept with their ids instead of in one maximum, because which of them is a
          // rival depends on the entry asked about: the one with that entry's ids is skipped in
          // mostOtherOfReading.
          hiraganaOfReading[k.ruby].emplace_back(std::move(readingAndIds), n);
          continue;
        }
        if (parameters.katakanaLetterNoRival && isLetterSpelling(k.word)) continue;
        uint64_t& mostOfReading = othersOfReading[k.ruby];
        mostOfReading = std::max(mostOfReading, n);
      }
    }
  }
  auto mostOtherOfReading = [&](const std::u16string& ruby, const std::u16string& readingAndIds) {
    uint64_t most = 0;
    if (const auto it = othersOfReading.find(ruby); it != othersOfReading.end()) most = it->second;
    if (const auto it = hiraganaOfReading.find(ruby); it != hiraganaOfReading.end()) {
      for (const auto& [ids, n] : it->second) {
        if (ids != readingAndIds) most = std::max(most, n);
      }
    }
    return most;
  };
  auto writtenSo = [&](const DicdataElement& e) {
    const std::u16string readingAndIds = key(e);
    const auto shown = katakanaShown.find(e.word + u'\t' + readingAndIds);
    if (shown == katakanaShown.end()) return false;
    const uint64_t n = shown->second;
    // Nothing else of the reading comes near it, whatever its class (タイヤ, コイン, フランス).
    if (parameters.katakanaAloneAtLeast > 0 && n >= parameters.katakanaAloneAtLeast &&
        n > 10 * mostOtherOfReading(e.ruby, readingAndIds)) {
      return true;
    }
    const auto other = othersShown.find(readingAndIds);
    // This weaker test works within one set of ids and needs a rival the corpus shows. With no
    // other spelling recorded it fails, so a katakana noun seen alone must pass by
    // katakanaAloneAtLeast above.
    return n >= parameters.katakanaShownAtLeast && other != othersShown.end() && n > 10 * other->second;
  };
  size_t changed = 0;
  for (auto& e : entries) {
    if (!allKatakana(e.word) || !hasClass(classes, e.lcid, u"名詞") || writtenSo(e)) continue;
    const auto spelt = kanjiSpelt.find(key(e));
    if (spelt == kanjiSpelt.end()) continue;
    // A loanword, not a native word put in katakana: general text knows the katakana spelling and none
    // of the kanji ones (マシン beside 真芯, ロゴ beside 露語), or its reading has a long vowel mark, which
    // no native reading has (ビール beside 麦酒).
    if ((!spelt->second && listedByGeneral(general, e)) || e.ruby.find(u'ー') != std::u16string::npos) continue;
    e.baseValue -= static_cast<float>(parameters.katakanaNounVariantPenalty / kCostScale);
    ++changed;
  }
  return changed;
}

size_t applyRareKanjiPenalty(std::vector<DicdataElement>& entries, std::u16string_view commonKanji,
                             const CleanupParameters& parameters, const std::vector<Writing>& writings) {
  if (parameters.rareKanjiPenalty == 0.0) return 0;
  size_t changed = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    auto& e = entries[i];
    // The kanji half of a pair from writingPairs is spared, because its mixed spelling pays
    // mixedWritingPenalty and charging this one as well would eat up the difference.
    if (i < writings.size() && writings[i] == Writing::kKanji) continue;
    if (isCommonSpelling(e, parameters)) continue;
    const bool rare = std::any_of(e.word.begin(), e.word.end(), [&](char16_t c) {
      // One kanji outside the sorted list is enough. 々 and 〆 are passed over since they work as
      // marks here and need not be in a kanji list.
      return isKanji(c) && c != u'々' && c != u'〆' && !std::binary_search(commonKanji.begin(), commonKanji.end(), c);
    });
    if (!rare) continue;
    e.baseValue -= static_cast<float>(parameters.rareKanjiPenalty / kCostScale);
    ++changed;
  }
  return changed;
}

std::unordered_set<std::u16string> readWebSpellings(const fs::path& path) {
  std::unordered_set<std::u16string> spellings;
  forEachTableRow(path, [&](std::string_view line, size_t) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) spellings.insert(detail::toUtf16(line));
  });
  return spellings;
}

// 息ぐるしく pays where 息苦しい is the standard spelling of いきぐるしい.
size_t applyUnlistedBasicLemmaPenalty(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                                      const CorpusCounts* counts, const CleanupParameters& parameters,
                                      const std::unordered_map<std::u16string, std::u16string>& lemmas) {
  // Judges a verb or adjective form by its base form: it pays when the basic vocabulary has the
  // base form's reading but writes it some other way. Forms the corpus shows and spellings marked
  // common are spared.
  if (!parameters.basicWords || parameters.unlistedBasicLemmaPenalty == 0.0) return 0;
  const auto& basic = *parameters.basicWords;
  const auto written = countedSpellings(counts);
  std::unordered_set<std::u16string> basicReadings;  // lemma readings JUMAN writes some way
  for (const auto& key : basic) basicReadings.insert(key.substr(key.find(u'\t') + 1));
  size_t changed = 0;
  for (auto& e : entries) {
    if (!hasClass(classes, e.lcid, u"動詞") && !hasClass(classes, e.lcid, u"形容詞")) continue;
    // 来る and 為る read their kanji otherwise in each form (来い コイ): the lemma's reading is unknown.
    const std::u16string_view name = classes[static_cast<size_t>(e.lcid)];
    if (name.find(u"カ変") != std::u16string_view::npos || name.find(u"サ変・スル") != std::u16string_view::npos) continue;
    if (written.contains(e.word + u'\t' + e.ruby) || isCommonSpelling(e, parameters)) continue;
    // readEntries recorded the base form under this same key, so the lookup works only while
    // spelling, reading and ids are as they were read. Words from other sources are not in the map
    // and are taken as their own base form.
    const auto it = lemmas.find(spellingReadingIdsKey(e.word, e));
    const std::u16string lemma = it == lemmas.end() ? e.word : it->second;
    if (!std::any_of(lemma.begin(), lemma.end(), isKanji)) continue;
    // 息ぐるしく, read イキグルシク, has the base form 息ぐるしい, which gives イキグルシイ. If the list has that
    // reading for 息苦しい but not for 息ぐるしい, the form pays. An empty result means that the reading
    // cannot be derived and the entry is left alone.
    const std::u16string reading = lemmaReading(e.word, e.ruby, lemma);
    if (reading.empty() || !basicReadings.contains(reading) || basic.contains(lemma + u'\t' + reading)) continue;
    e.baseValue -= static_cast<float>(parameters.unlistedBasicLemmaPenalty / kCostScale);
    ++changed;
  }
  return changed;
}

// Digits and the kanji that write or stand for a number.
constexpr std::u16string_view kNumberCharacters = u"0123456789０１２３４５６７８９一二三四五六七八九十百千万億何数";

// Reads lines of spelling, tab and reading, and stores each as spelling TAB katakana reading, the
// key form the other spelling sets use. A line lacking either half stops the import with its
// number.
std::unordered_set<std::u16string> readBasicWords(const fs::path& path) {
  std::unordered_set<std::u16string> lemmas;
  forEachTableRow(path, [&](std::string_view line, size_t lineNumber) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) return;
    const size_t tab = line.find('\t');
    if (tab == 0 || tab == std::string_view::npos || tab + 1 == line.size()) {
      throw std::runtime_error(fmt::format("{}:{}: not spelling<TAB>reading", path.string(), lineNumber));
    }
    lemmas.insert(detail::toUtf16(line.substr(0, tab)) + u'\t' + toKatakana(detail::toUtf16(line.substr(tab + 1))));
  });
  return lemmas;
}

// Derives the base form's reading by exchanging endings after the longest common prefix of the two
// spellings. 買っ read カッ with the base form 買う shares 買; taking ッ off leaves カ, and adding ウ gives
// カウ. It returns an empty string when either ending holds something other than kana or the reading
// does not end like the form.
std::u16string lemmaReading(std::u16string_view form, std::u16string_view reading, std::u16string_view lemma) {
  size_t stem = 0;
  while (stem < form.size() && stem < lemma.size() && form[stem] == lemma[stem]) ++stem;
  const std::u16string formEnding = toKatakana(form.substr(stem));
  // A bare stem (見 ミ) says nothing of how its kanji reads before the lemma's ending.
  if (formEnding.empty() && stem < lemma.size() && (form.empty() || isKanji(form.back()))) return {};
  if (!std::all_of(formEnding.begin(), formEnding.end(), isKatakanaOrLongMark) || !reading.ends_with(formEnding)) return {};
  const std::u16string lemmaEnding = toKatakana(lemma.substr(stem));
  if (!std::all_of(lemmaEnding.begin(), lemmaEnding.end(), isKatakanaOrLongMark)) return {};
  return std::u16string(reading.substr(0, reading.size() - formEnding.size())) + lemmaEnding;
}

// Charges kanji nouns of two or more characters that the web list lacks. Ordinarily the list must
// write the same reading in some other way; a noun missing from edict's spellings too pays even
// without that. Corpus sightings and spellings marked common are spared.
size_t applyUnlistedWebSpellingPenalty(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                                       const CorpusCounts* counts, const CleanupParameters& parameters) {
  if (!parameters.webSpellings || parameters.unlistedWebSpellingPenalty == 0.0) return 0;
  const auto& web = *parameters.webSpellings;
  const auto written = countedSpellings(counts);
  // The list's words of one character are missing, not unwritten: it judges longer spellings only.
  auto listed = [&](const DicdataElement& e) { return e.word.size() >= 2 && web.contains(e.word); };
  std::unordered_set<std::u16string> listedReadings;  // readings the list writes some way
  for (const auto& e : entries) {
    if (listed(e)) listedReadings.insert(e.ruby);
  }
  size_t changed = 0;
  for (auto& e : entries) {
    if (e.word.size() < 2 || !std::any_of(e.word.begin(), e.word.end(), isKanji) || listed(e)) continue;
    if (written.contains(e.word + u'\t' + e.ruby) || isCommonSpelling(e, parameters)) continue;
    // Nouns only: the list holds few forms of each verb (貸せ, 厭い are missing), so it would judge
    // verb forms by the forms web text happened to use. It cuts numbers and their prefixes from what
    // follows (千|円, 何|千|人), so it says nothing of a spelling with one either.
    if (!hasClass(classes, e.lcid, u"名詞") || hasClass(classes, e.lcid, u"名詞,数") ||
        e.word.find_first_of(kNumberCharacters) != std::u16string::npos) {
      continue;
    }
    // A noun edict does not list either (in any marking) is one only a lexicon for analysis carries,
    // ipadic's (俳話) or UniDic's added words (鬼域): it pays the dearer penalty, even where the list
    // writes its reading no way at all (は|岩 for はいわ is no one spelling). Names are left out: edict
    // lists few of them.
    const auto* dictionary = parameters.numerals.wordSpellings;
    const bool alone = parameters.unlistedEverywherePenalty > 0.0 && dictionary &&
                       !dictionary->contains(e.word + u'\t' + e.ruby) && !hasClass(classes, e.lcid, u"名詞,固有名詞");
    if (!alone && !listedReadings.contains(e.ruby)) continue;
    // Such a noun pays the larger of the two penalties, not their sum.
    const double penalty = alone ? std::max(parameters.unlistedWebSpellingPenalty, parameters.unlistedEverywherePenalty)
                                 : parameters.unlistedWebSpellingPenalty;
    e.baseValue -= static_cast<float>(penalty / kCostScale);
    ++changed;
  }
  return changed;
}

// Combines two independent rules. The first puts a floor above the best-rated spelling of the same
// reading for one that UniDic and the corpus find much rarer; the second charges a fixed penalty
// for an ungraded kanji the corpus does not show. Either may be off, and an entry caught by both
// pays the penalty on top of its floor.
size_t applyObscureSpellingPenalty(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                                   const CorpusCounts* counts, const GeneralCosts* general,
                                   std::u16string_view gradedKanji, const CleanupParameters& parameters) {
  const bool byRivals = parameters.obscureSpellingMargin >= 0.0 && general;
  const bool byKanji = parameters.obscureKanjiPenalty != 0.0 && !gradedKanji.empty();
  if (!byRivals && !byKanji) return 0;
  auto spelling = [](const std::u16string& word, const std::u16string& ruby) { return word + u'\t' + ruby; };
  std::unordered_map<std::u16string, uint64_t> written;  // surface TAB reading → times the corpus writes it
  if (counts) {
    for (const auto& [key, n] : *counts) written[spelling(key.word, key.ruby)] += n;
  }
  auto timesWritten = [&](const DicdataElement& e) {
    const auto it = written.find(spelling(e.word, e.ruby));
    return it == written.end() ? uint64_t{0} : it->second;
  };
  std::vector<double> floors(entries.size(), -HUGE_VAL);
  if (byRivals) {
    std::unordered_map<std::u16string, int> rated;  // surface TAB reading → UniDic's lowest cost, any class
    for (const auto& [key, cost] : *general) {
      const auto [it, fresh] = rated.try_emplace(spelling(std::get<0>(key), std::get<1>(key)), cost);
      if (!fresh) it->second = std::min(it->second, cost);
    }
    // Common nouns compare with each other whatever their ids; other words with the same ids only
    // (a verb form with the same form of another verb), since UniDic's costs do not compare across kinds.
    auto kind = [&](const DicdataElement& e) -> int {
      if (!std::any_of(e.word.begin(), e.word.end(), isKanji)) return -1;
      if (!hasClass(classes, e.lcid, u"名詞")) return e.lcid + 1;
      for (const char16_t* apart : {u"名詞,固有名詞", u"名詞,数", u"名詞,接尾", u"名詞,非自立", u"名詞,代名詞"}) {
        if (hasClass(classes, e.lcid, apart)) return -1;
      }
      return 0;
    };
    std::unordered_map<std::u16string, std::vector<size_t>> groups;  // reading and kind → entries
    for (size_t i = 0; i < entries.size(); ++i) {
      // Kind 0 puts common nouns in one group, and the others use their left id plus one so that
      // id 0 does not fall in with them. Entries without kanji and the special noun classes get -1
      // and join no group.
      if (const int k = kind(entries[i]); k >= 0) groups[entries[i].ruby + u'\t' + std::u16string(1, static_cast<char16_t>(k))].push_back(i);
    }
    for (const auto& [group, members] : groups) {
      // The most written spelling of the group: UniDic's lowest cost, the corpus's count breaking ties.
      const DicdataElement* rival = nullptr;
      int rivalRate = 0;
      for (size_t i : members) {
        const auto it = rated.find(spelling(entries[i].word, entries[i].ruby));
        if (it == rated.end()) continue;
        // At equal UniDic costs the entry with the lower cost in this dictionary becomes the
        // rival, so the choice follows the prices set by earlier rules.
        if (!rival || it->second < rivalRate || (it->second == rivalRate && costOf(entries[i]) < costOf(*rival))) {
          rival = &entries[i];
          rivalRate = it->second;
        }
      }
      if (!rival) continue;
      const uint64_t rivalWritten = timesWritten(*rival);
      double rivalCost = HUGE_VAL;  // the rival's cheapest entry of its spelling in the group
      for (size_t i : members) {
        if (entries[i].word == rival->word) rivalCost = std::min(rivalCost, costOf(entries[i]));
      }
      for (size_t i : members) {
        const DicdataElement& e = entries[i];
        if (e.word == rival->word || isCommonSpelling(e, parameters)) continue;
        if (parameters.obscureWrittenAtMost >= 0.0 && static_cast<double>(timesWritten(e)) > parameters.obscureWrittenAtMost) continue;
        const auto it = rated.find(spelling(e.word, e.ruby));
        if (it == rated.end()) continue;
        // Both sources in UniDic's units: its gap, and the corpus's odds of the rival over the spelling.
        const double corpusGap = parameters.obscureCountWeight *
                                 std::log((static_cast<double>(rivalWritten) + 1.0) / (static_cast<double>(timesWritten(e)) + 1.0));
        // If the spelling is rated 9000 and the rival 7000, the gap is 2000. With a weight of 500,
        // 99 sightings of the rival and none of the spelling, the corpus adds 500 × ln(100), about
        // 2303, for 4303 in all. Adding one to both counts keeps the ratio defined when either is
        // zero.
        if (it->second - rivalRate + corpusGap < parameters.obscureRarityGap) continue;
        // Floors are collected first and applied after the groups, so a raised entry cannot shift
        // the cost of another group member while the group is being judged.
        floors[i] = rivalCost + parameters.obscureSpellingMargin;
      }
    }
  }
  size_t changed = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    auto& e = entries[i];
    bool moved = raiseCost(e, floors[i]);
    const bool rareKanji = std::any_of(e.word.begin(), e.word.end(), [&](char16_t c) {
      return isKanji(c) && c != u'々' && c != u'〆' && !std::binary_search(gradedKanji.begin(), gradedKanji.end(), c);
    });
    if (byKanji && rareKanji && timesWritten(e) == 0 && !isCommonSpelling(e, parameters) &&
        !(parameters.nameSpellings && parameters.nameSpellings->contains(spelling(e.word, e.ruby)))) {
      e.baseValue -= static_cast<float>(parameters.obscureKanjiPenalty / kCostScale);
      moved = true;
    }
    // An entry moved by both rules is counted once.
    changed += moved;
  }
  return changed;
}

size_t applyUnseenKatakanaNounPenalty(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                                      const std::unordered_set<std::u16string>& corpusWords,
                                      const CleanupParameters& parameters) {
  if (parameters.unseenKatakanaNounPenalty == 0.0) return 0;
  size_t changed = 0;
  for (auto& e : entries) {
    // Words of three and four characters only: applyClassPenalties already charges the katakana
    // nouns of one and two. A sighting under another class spares the word, as corpusWords holds
    // bare spellings.
    if (e.word.size() < 3 || e.word.size() > 4 || !allKatakana(e.word) ||
        !(hasClass(classes, e.lcid, u"名詞,一般") || hasClass(classes, e.lcid, u"名詞,固有名詞,組織")) ||
        corpusWords.contains(e.word)) {
      continue;
    }
    e.baseValue -= static_cast<float>(parameters.unseenKatakanaNounPenalty / kCostScale);
    ++changed;
  }
  return changed;
}

// Whether two katakana readings differ only by the voicing of their first kana (チュウ and ジュウ,
// カタ and ガタ, ハイ and パイ): the sound change a suffix undergoes after another word.
bool voicingVariants(std::u16string_view a, std::u16string_view b) {
  if (a.empty() || a.size() != b.size() || a == b || a.substr(1) != b.substr(1)) return false;
  // ヂ sounds like ジ and ヅ like ズ, so each is folded into the other before the comparison: チュウ fits
  // ヂュウ just as it fits ジュウ.
  auto sound = [](char16_t c) -> char16_t { return c == u'ヂ' ? u'ジ' : c == u'ヅ' ? u'ズ' : c; };
  // Pairs of a kana and a voiced form of it.
  static constexpr std::u16string_view kPairs =
      u"カガキギクグケゲコゴサザシジスズセゼソゾタダチジツズテデトドハバハパヒビヒピフブフプヘベヘペホボホポ";
  auto voiced = [](char16_t c, char16_t v) {
    // Steps two at a time because the table is a flat list of pairs. バ and パ are both paired with
    // ハ but not with each other, so two voiced forms are no variants.
    for (size_t i = 0; i + 1 < kPairs.size(); i += 2) {
      if (kPairs[i] == c && kPairs[i + 1] == v) return true;
    }
    return false;
  };
  const char16_t x = sound(a[0]), y = sound(b[0]);
  return voiced(x, y) || voiced(y, x);
}

// Lets an unseen reading of a proper noun or suffix cost at most the penalty more than a seen
// reading of the same spelling and ids. With the seen one at 4000 and a penalty of 500, an unseen
// reading at 6000 comes down to 4500 and one at 4200 stays. Seen entries are not changed, so the
// recorded values hold throughout.
size_t priceReadingVariants(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                            const CorpusCounts& counts, const CleanupParameters& parameters) {
  if (parameters.readingVariantPenalty < 0.0) return 0;
  auto key = [](const DicdataElement& e) {
    std::u16string k = e.word;
    k.push_back(static_cast<char16_t>(e.lcid));
    k.push_back(static_cast<char16_t>(e.rcid));
    return k;
  };
  auto seen = [&](const DicdataElement& e) { return counts.contains(CorpusCountKey{e.word, e.ruby, e.lcid, e.rcid}); };
  // Proper nouns, and suffixes read with a voiced first kana (中 read ジュウ beside チュウ, 方 read ガタ
  // beside カタ): the analysis gives every sighting of a spelling with the same ids to its cheapest
  // reading, so the others look unseen however common they are. A suffix's other readings (分 read
  // ブ beside フン) are other words.
  auto properNoun = [&](const DicdataElement& e) { return hasClass(classes, e.lcid, u"名詞,固有名詞"); };
  auto variantClass = [&](const DicdataElement& e) { return properNoun(e) || hasClass(classes, e.lcid, u"名詞,接尾"); };
  struct Seen {
    std::u16string ruby;
    float value;
  };
  std::unordered_map<std::u16string, std::vector<Seen>> seenSpellings;  // surface and ids → seen entries
  for (const auto& e : entries) {
    if (variantClass(e) && seen(e)) seenSpellings[key(e)].push_back({e.ruby, e.baseValue});
  }
  const auto margin = static_cast<float>(parameters.readingVariantPenalty / kCostScale);
  size_t changed = 0;
  for (auto& e : entries) {
    if (!variantClass(e) || seen(e)) continue;
    const auto it = seenSpellings.find(key(e));
    if (it == seenSpellings.end()) continue;
    float best = e.baseValue;  // engine values: higher is cheaper
    for (const auto& s : it->second) {
      // A proper noun may follow whatever other reading was seen, while a suffix follows only one
      // that differs in the voicing of its first kana.
      if (s.ruby != e.ruby && (properNoun(e) || voicingVariants(s.ruby, e.ruby))) best = std::max(best, s.value - margin);
    }
    if (best == e.baseValue) continue;
    e.baseValue = best;
    ++changed;
  }
  return changed;
}

// Runs the stages in order: read and filter, apply the corpus counts, add number words and words
// of other sources, charge penalties, set floors, apply the trained adjustments, and add the last
// copies. Without a counts file the stages that need counts are skipped or given null or empty
// tables.
std::vector<DicdataElement> importEntries(const fs::path& ipadicFolder, ImportReport& report, const fs::path& countsFile,
                                          const CorpusCostParameters& corpusParameters,
                                          const CleanupParameters& cleanup) {
  std::unordered_map<std::u16string, std::u16string> lemmas;  // verbs' and adjectives' base forms, for basicWords
  auto entries = readEntries(ipadicFolder, report, cleanup.meaningClasses, cleanup.basicWords ? &lemmas : nullptr);
  const auto classes = readClassNames(ipadicFolder / "left-id.def");
  dropUnfitEntries(entries, classes, cleanup, report);
  // ipadic's own costs, before any rule moves them (applyDefaultCostPenalty).
  std::vector<int> ipadicCosts(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    ipadicCosts[i] = static_cast<int>(std::lround(-static_cast<double>(entries[i].baseValue) * kCostScale));
  }
  // Kanji the corpus writes are in use whatever kanjidic says (罫線, 誤謬).
  std::u16string corpusKanji;
  std::unordered_set<std::u16string> corpusWords, corpusNames;  // spellings; those seen as proper nouns
  CorpusCounts counts;
  std::unordered_set<std::u16string> commonPlaces;  // the place names general text rates common
  size_t listedEntries = 0, corpusEntries = 0;  // the corpus-added words are those between
  if (!countsFile.empty()) {
    // Each step replaces `counts` with a corrected table, so the rules further down see
    // misreadings discounted and readings settled. The shown spellings are handed out after the
    // first correction and before the others.
    counts = discountCounterMisreadings(readCorpusCounts(countsFile), classes, corpusParameters.counterMisreadingShare,
                                        &report.counterMisreadingsDiscounted);
    if (cleanup.shownSpellings) {
      for (const auto& [key, n] : counts) cleanup.shownSpellings->insert(key.word + u'\t' + key.ruby);
    }
    if (corpusParameters.generalCosts) {
      counts = settleOneKanjiReadings(counts, entries, *corpusParameters.generalCosts, classes,
                                      &report.oneKanjiReadingsSplit);
    }
    if (corpusParameters.listedSpellings) {
      SettledReadingsReport settled;
      counts = settleUnlistedReadings(counts, entries, *corpusParameters.listedSpellings, classes, &settled);
      report.countReadingsMoved = settled.moved;
      report.countReadingsDropped = settled.dropped;
    }
    for (const auto& [key, n] : counts) {
      corpusWords.insert(key.word);
      if (hasClass(classes, key.lcid, u"名詞,固有名詞")) corpusNames.insert(key.word);
      for (char16_t c : key.word) {
        if (isKanji(c)) corpusKanji.push_back(c);
      }
    }
    // A local copy, because the class names and the rule words are filled in here when the caller
    // gave none. ruleWords then points at `counted`, which lives to the end of this block and so
    // outlasts the call to applyCorpusCounts.
    CorpusCostParameters parameters = corpusParameters;
    if (parameters.classNames.empty()) parameters.classNames = classes;
    // The counted words come after the counts, which never show their readings whole (1000円).
    const auto counted = countedSpellings(entries, classes, counts, cleanup.numerals);
    if (!counted.empty() && !parameters.ruleWords) {
      parameters.ruleWords = &counted;
      parameters.ruleReadingKnownPenalty = cleanup.numerals.countedReadingKnownPenalty;
    }
    listedEntries = entries.size();
    CorpusCostReport corpus = applyCorpusCounts(entries, counts, parameters);
    commonPlaces = std::move(corpus.commonPlaces);
    // The two sizes bracket the words applyCorpusCounts appended. joinCountedPieces gets them as
    // positions, so no step in between may remove or reorder entries.
    corpusEntries = entries.size();
    report.corpusSeen = corpus.seen;
    report.kanaVerbsBorrowed = corpus.borrowed;
    report.corpusPenalised = corpus.penalised;
    report.corpusAdded = corpus.added;
    report.readingVariantsPriced = priceReadingVariants(entries, classes, counts, cleanup);
    report.unmarkedHomophonesPenalised = applyUnmarkedHomophonePenalty(entries, classes, counts, cleanup);
    report.literaryFormsPenalised = applyLiteraryFormPenalty(entries, classes, counts, cleanup);
  } else {
    // With no counts file the table is empty, and the common places come from the general costs
    // alone.
    CorpusCostParameters general = corpusParameters;
    if (general.classNames.empty()) general.classNames = classes;
    commonPlaces = commonPlaceNames(entries, counts, general);
  }
  // The numeral-and-counter words take their joining cost from the matrix (which the dictionary
  // build itself requires; a folder of word lists alone gets none).
  if (corpusParameters.numberCounterPenalty >= 0.0 && fs::exists(ipadicFolder / "matrix.def")) {
    report.numeralCounterWords =
        addNumeralCounterWords(entries, corpusParameters.connections ? *corpusParameters.connections
                                                                     : readMatrix(ipadicFolder / "matrix.def"),
                               classes, corpusParameters, cleanup.numerals);
  }
  if (cleanup.numerals.soundChanges && fs::exists(ipadicFolder / "matrix.def")) {
    NumeralParameters numerals = cleanup.numerals;
    if (!countsFile.empty() && !numerals.counts) numerals.counts = &counts;
    report.soundChangedCounterWords = addSoundChangedCounterWords(
        entries, corpusParameters.connections ? *corpusParameters.connections : readMatrix(ipadicFolder / "matrix.def"),
        classes, corpusParameters, numerals);
  }
  // After the counted words, which would join every numeral to the pieces as to counters.
  report.countedPiecesJoined = joinCountedPieces(entries, listedEntries, corpusEntries, classes, cleanup.numerals);
  report.numbersPenalised = applyNumberPenalty(entries, corpusParameters);
  report.compositeNumerals = addCompositeNumerals(entries, cleanup.numerals);
  report.digitSpellingsPenalised = applyDigitSpellingPenalty(entries, corpusParameters);
  if (!countsFile.empty() && cleanup.commonSpellings) {
    report.countedWordsFloored =
        floorCountedWordsBelowCommonHomophones(entries, classes, counts, *cleanup.commonSpellings, cleanup.numerals);
  }
  // Added words must come in before the class penalties, so that names from other sources pay the
  // same charges as ipadic's own names.
  if (cleanup.addWords) report.wordsAdded = cleanup.addWords(entries, classes);
  report.classPenalised =
      applyClassPenalties(entries, classes, cleanup, corpusNames, commonPlaces, corpusParameters.generalCosts);
  if (!countsFile.empty()) {
    report.unseenKatakanaNounsPenalised = applyUnseenKatakanaNounPenalty(entries, classes, corpusWords, cleanup);
  }
  // Worked out once the vector holds the added words, since the marks go by position and are used
  // by the two penalty rules below.
  const auto writings = writingPairs(entries, classes);
  report.mixedWritingPenalised = applyMixedWritingPenalty(entries, writings, cleanup);
  report.katakanaVariantsPenalised = applyKatakanaVariantPenalty(entries, classes, cleanup);
  report.particleHomophonesPenalised = applyParticleHomophonePenalty(
      entries, classes, cleanup, countsFile.empty() ? nullptr : &counts, corpusParameters.generalCosts);
  report.particlePairsPenalised = applyParticlePairPenalty(entries, classes, cleanup);
  if (!countsFile.empty() && corpusParameters.generalCosts) {
    report.unlistedOneKanjiNounsPenalised =
        applyUnlistedOneKanjiNounPenalty(entries, classes, counts, *corpusParameters.generalCosts, cleanup);
  }
  if (!countsFile.empty() && corpusParameters.generalCosts && cleanup.commonSpellings) {
    report.defaultCostEntriesPenalised = applyDefaultCostPenalty(
        entries, classes, ipadicCosts, counts, *corpusParameters.generalCosts, *cleanup.commonSpellings, cleanup);
  }
  report.letterSpellingsPenalised = applyLetterSpellingPenalty(entries, cleanup);
  if (!cleanup.kanjiFile.empty()) {
    // The corpus kanji are appended with repeats and out of order. Sorting is required by the
    // binary searches in both rules that take `common`.
    std::u16string common = readCommonKanji(cleanup.kanjiFile) + corpusKanji;
    std::sort(common.begin(), common.end());
    common.erase(std::unique(common.begin(), common.end()), common.end());
    report.rareKanjiPenalised = applyRareKanjiPenalty(entries, common, cleanup, writings);
    report.katakanaNounVariantsPenalised =
        applyKatakanaNounVariantPenalty(entries, classes, common, cleanup, &counts, corpusParameters.generalCosts);
  }
  report.symbolNamesFloored = applySymbolNameFloor(entries, classes, cleanup);
  report.usuallyKanaFloored = applyUsuallyKanaFloor(entries, classes, countsFile.empty() ? nullptr : &counts, cleanup);
  report.commonSpellingsFloored = applyCommonSpellingFloor(entries, classes, cleanup, countsFile.empty() ? nullptr : &counts);
  {
    // Late, against the rivals' costs every other rule has set; before the trained adjustments.
    const std::u16string graded =
        cleanup.kanjiFile.empty() || cleanup.obscureKanjiPenalty == 0.0 ? std::u16string() : readGradedKanji(cleanup.kanjiFile);
    report.obscureSpellingsPenalised = applyObscureSpellingPenalty(
        entries, classes, countsFile.empty() ? nullptr : &counts, corpusParameters.generalCosts, graded, cleanup);
  }
  report.unlistedWebSpellingsPenalised =
      applyUnlistedWebSpellingPenalty(entries, classes, countsFile.empty() ? nullptr : &counts, cleanup);
  report.unlistedBasicLemmasPenalised =
      applyUnlistedBasicLemmaPenalty(entries, classes, countsFile.empty() ? nullptr : &counts, cleanup, lemmas);
  // The caller's hook sees the list after the penalties and floors above, so its changes may move
  // a word past a floor; no floor is applied again afterwards.
  if (cleanup.adjustCosts) cleanup.adjustCosts(entries);
  // After the trained adjustments, which the twins take from their kanji words.
  if (cleanup.numerals.counterDigits && fs::exists(ipadicFolder / "matrix.def")) {
    report.digitCountedWords = addDigitCountedWords(
        entries, corpusParameters.connections ? *corpusParameters.connections : readMatrix(ipadicFolder / "matrix.def"),
        classes, cleanup.numerals);
  }
  // Last: the trained adjustments move 御茶 and お茶 apart like any two words.
  report.kanaPrefixSpellingsPriced = priceKanaPrefixSpellings(entries, cleanup);
  report.standaloneAdverbialNouns = addStandaloneAdverbialNouns(entries, classes);
  // Last, on the word costs the dictionary keeps.
  report.kanjiNamesWithKatakanaIds = addKanjiNamesWithKatakanaIds(entries, classes);
  return entries;
}

// Builds everything in a sibling folder and moves it into place at the end, so a failure while
// reading, pricing or writing leaves an existing dictionary untouched. The character table is read
// first, before the old temporary folder is cleared, and a bad one ends the call there.
ImportReport buildSystemDictionary(const fs::path& ipadicFolder, const fs::path& charIDFile, const fs::path& out,
                                   const fs::path& countsFile,
                                   const CorpusCostParameters& corpusParameters, const CleanupParameters& cleanup) {
  ImportReport report;
  std::string error;
  const auto map = readCharIDTable(charIDFile, &error);
  if (!map) throw std::runtime_error("character table " + charIDFile.string() + ": " + error);
  // Both folders are siblings of `out`, so the renames at the end stay within one directory.
  const fs::path tmp = out.parent_path() / (out.filename().string() + ".tmp");
  const fs::path old = out.parent_path() / (out.filename().string() + ".old");
  // Clears what an interrupted earlier run may have left, so that stale files cannot get into the
  // new dictionary.
  fs::remove_all(tmp);
  try {
    fs::create_directories(tmp / "louds");
    fs::create_directories(tmp / "cb");
    fs::copy_file(charIDFile, tmp / "louds" / "charID.chid");

    auto entries = importEntries(ipadicFolder, report, countsFile, corpusParameters, cleanup);
    std::vector<DicdataElement> kept;
    kept.reserve(entries.size());
    for (auto& e : entries) {
      // A reading with a character outside the table cannot be expressed in the ids the tries are
      // built from, so the word is counted and left out.
      if (charIDs(e.ruby, *map)) kept.push_back(std::move(e));
      else ++report.unmappedReadings;
    }
    report.entries = kept.size();
    // The caller's matrix, when given, is the one the word costs were weighed with (it may be blended).
    Matrix matrix = corpusParameters.connections ? *corpusParameters.connections : readMatrix(ipadicFolder / "matrix.def");
    const std::vector<std::u16string> classes = readClassNames(ipadicFolder / "left-id.def");
    const PhraseEndReport ends = pricePhraseEnds(kept, matrix, classes, corpusParameters);
    report.phraseFinalParticleRows = ends.finalParticleRows;
    report.boundFormEndRows = ends.boundFormRows;
    report.joiningVerbsShifted = ends.joiningVerbsShifted;
    report.volitionalStems = ends.volitionalStems;
    // Last, with the costs and connections the dictionary is written with.
    if (corpusParameters.connectionCounts) {
      report.contractedFormsPriced =
          priceContractedForms(kept, classes, matrix, *corpusParameters.connectionCounts, cleanup);
    }
    if (cleanup.meaningClasses) {
      // The words of the other sources (and the corpus's own) have no base form: their spelling stands in.
      meaning::assignMeaningClassesBySpelling(kept, *cleanup.meaningClasses, kMeaningId);
      report.meaningClassesSet = static_cast<size_t>(
          std::count_if(kept.begin(), kept.end(), [](const DicdataElement& e) { return e.mid != kMeaningId; }));
    }
    // From here on the words are written out, so later changes to `kept` would not reach the
    // tries. The matrix is still open to change until its rows are written below.
    DictionaryBuilder::exportDictionary(kept, tmp / "louds", "", true, *map);
    for (const auto& entry : fs::directory_iterator(tmp / "louds")) {
      if (entry.path().extension() == ".louds") ++report.tries;
    }
    // The words offered after a committed word, from the same counts, with the entries' final values.
    if (!countsFile.empty() && corpusParameters.connectionCounts) {
      report.nextWordFiles =
          writeNextWordRows(tmp, nextWordRows(kept, readCorpusCounts(countsFile), *corpusParameters.connectionCounts));
    }

    // Classes a phrase typed on its own may start with, opened at their cost after the class they
    // follow (see openPhraseStarts). For the auxiliaries and て only ます, たい, です, なさる and て themselves:
    // not their dialect rows (やす would read 休む as やす|む), and not た, だ or ず, which would read 他の
    // as たの and 単に as たんに. The binding particles (は, も) open at an offset of their own, and する's
    // classical す opens none: no modern phrase starts with it, and すな came out す|な for 砂. The
    // openings only lower row 0, so their order does not matter.
    struct OpenAtStart {
      // One row of the table opens the classes that begin with classPrefix and end in baseForm, at
      // the cost found for `after` plus an offset. The offset and the counter are pointers to
      // members, so one loop serves all the rows, and several rows may share a counter.
      std::u16string_view classPrefix, baseForm, after;
      double CorpusCostParameters::*offset;
      size_t ImportReport::*opened;
      std::u16string_view except = {};  // a subclass left to a row of its own
    };
    using P = CorpusCostParameters;
    using R = ImportReport;
    static constexpr std::u16string_view kNoun = u"名詞,一般", kVerbStem = u"動詞,自立,*,*,一段,連用形";
    static constexpr OpenAtStart kOpenAtStart[] = {
        {u"助詞", u"", kNoun, &P::phraseInitialParticle, &R::phraseInitialParticles, u"助詞,係助詞"},
        {u"助詞,係助詞", u"", kNoun, &P::phraseInitialBindingParticle, &R::phraseInitialParticles},
        {u"名詞,非自立", u"", kNoun, &P::phraseInitialDependentNoun, &R::phraseInitialDependentNouns},
        {u"名詞,接尾,人名", u"", kNoun, &P::phraseInitialSuffix, &R::phraseInitialSuffixes},
        {u"名詞,接尾,助数詞", u"", kNoun, &P::phraseInitialSuffix, &R::phraseInitialSuffixes},
        {u"動詞,自立,*,*,サ変・スル", u"", u"名詞,サ変接続", &P::phraseInitialSuru, &R::phraseInitialSuruForms,
         u"動詞,自立,*,*,サ変・スル,文語基本形"},
        {u"助動詞,*,*,*,特殊・マス", u",ます", kVerbStem, &P::phraseInitialAuxiliary, &R::phraseInitialAuxiliaries},
        {u"助動詞,*,*,*,特殊・タイ", u",たい", kVerbStem, &P::phraseInitialAuxiliary, &R::phraseInitialAuxiliaries},
        {u"助動詞,*,*,*,特殊・デス", u",です", kNoun, &P::phraseInitialAuxiliary, &R::phraseInitialAuxiliaries},
        {u"助詞,接続助詞", u",て", kVerbStem, &P::phraseInitialTe, &R::phraseInitialAuxiliaries},
        {u"動詞,非自立,*,*,五段・ラ行特殊", u",なさる", kVerbStem, &P::phraseInitialAuxiliary, &R::phraseInitialAuxiliaries},
    };
    for (const OpenAtStart& open : kOpenAtStart) {
      const auto reference = idsOfClass(classes, open.after);
      // A class table without the reference class leaves nothing to take the cost from, so the row
      // is skipped.
      if (reference.empty()) continue;
      std::vector<int> ids = idsOfClass(classes, open.classPrefix);
      std::erase_if(ids, [&](int id) {
        const std::u16string& name = classes[static_cast<size_t>(id)];
        // An empty baseForm matches each name and so filters nothing. The comma in ",たい" ties the
        // match to a whole last field, so a longer base form that merely ends in たい is not opened.
        return !name.ends_with(open.baseForm) || (!open.except.empty() && name.starts_with(open.except));
      });
      report.*open.opened += openPhraseStarts(matrix, ids, corpusParameters.*open.offset, reference.front());
    }
    for (int r = 0; r < matrix.rows; ++r) {
      // Written after the openings, which change row 0. The file's number is the matrix row, the
      // right id of the word before.
      writeFile(tmp / "cb" / (std::to_string(r) + ".binary"), connectionRow(matrix, r));
      ++report.connectionRows;
    }
    // A meaning matrix of the wrong size, including an empty one, is replaced by zeros: four bytes
    // for each cell, the size of a float.
    const size_t mmSize = static_cast<size_t>(DicdataStore::midCount) * DicdataStore::midCount;
    writeFile(tmp / "mm.binary", cleanup.meaningMatrix.size() == mmSize ? meaning::matrixBytes(cleanup.meaningMatrix)
                                                                        : std::string(mmSize * 4, '\0'));

    const fs::path licence = "/usr/share/doc/mecab-ipadic/copyright";
    if (fs::exists(licence)) fs::copy_file(licence, tmp / "LICENSE-mecab-ipadic.txt");
    const fs::path kanjiLicence = "/usr/share/doc/kanjidic/copyright";
    if (!cleanup.kanjiFile.empty() && fs::exists(kanjiLicence)) fs::copy_file(kanjiLicence, tmp / "LICENSE-kanjidic.txt");
    if (cleanup.addWords && fs::exists(cleanup.addedWordsLicence)) {
      fs::copy_file(cleanup.addedWordsLicence, tmp / ("LICENSE-" + cleanup.addedWordsSource + ".txt"));
    }
    for (const auto& [name, file] : cleanup.moreLicences) {
      if (cleanup.addWords && fs::exists(file)) fs::copy_file(file, tmp / ("LICENSE-" + name + ".txt"));
    }
    std::string moreSources;
    for (const auto& [name, count] : cleanup.moreSources) {
      if (cleanup.addWords && count) moreSources += fmt::format("words added from {}: {}\n", name, *count);
    }
    // The corpus's notices travel with the dictionary its counts shaped.
    if (!countsFile.empty() && fs::exists(countsFile.parent_path() / "NOTICE")) {
      fs::copy_file(countsFile.parent_path() / "NOTICE", tmp / "NOTICE-corpus.txt");
    }
    // The arguments are matched to the labels by position alone. A line added to the text needs
    // its value at the same place in the list, or the counts after it end up under the wrong
    // labels.
    writeFile(tmp / "manifest.txt",
              fmt::format("source: mecab-ipadic ({})\ncost scale: {}\nmeaning id: {}\ncsv lines: {}\nduplicates folded: {}\n"
                          "readings outside the character table: {}\nentries: {}\ntries: {}\nconnection rows: {}\n"
                          "corpus counts: {}\ncorpus re-estimated entries: {}\ncorpus penalised entries: {}\n"
                          "corpus words added (katakana words, kanji compounds): {}\n"
                          "numeral entries penalised: {}\nphrase-initial particle costs lowered: {}\n"
                          "numeral-and-counter words added: {}\nentries spelt with a digit penalised: {}\n"
                          "left out, surface unfit for its reading: {}\nleft out, katakana function words: {}\n"
                          "entries penalised by class: {}\nkanjidic: {}\nentries penalised for a rare kanji: {}\n"
                          "nouns written partly in kana penalised: {}\n"
                          "katakana spellings of words other than nouns penalised: {}\n"
                          "one-kanji nouns read as a particle or prefix penalised: {}\n"
                          "entries spelt in letters only penalised: {}\n"
                          "short katakana nouns the corpus never shows penalised: {}\n"
                          "katakana spellings of nouns usually written in kanji penalised: {}\n",
                          ipadicFolder.string(), kCostScale, kMeaningId, report.csvLines, report.duplicates,
                          report.unmappedReadings, report.entries, report.tries, report.connectionRows,
                          countsFile.empty() ? std::string("none") : countsFile.filename().string(), report.corpusSeen,
                          report.corpusPenalised, report.corpusAdded,
                          report.numbersPenalised, report.phraseInitialParticles, report.numeralCounterWords,
                          report.digitSpellingsPenalised, report.unfitSurfaces,
                          report.katakanaFunctionWords, report.classPenalised,
                          cleanup.kanjiFile.empty() ? std::string("none") : cleanup.kanjiFile.string(), report.rareKanjiPenalised,
                          report.mixedWritingPenalised, report.katakanaVariantsPenalised,
                          report.particleHomophonesPenalised, report.letterSpellingsPenalised,
                          report.unseenKatakanaNounsPenalised,
                          report.katakanaNounVariantsPenalised) +
                  fmt::format("one-kanji nouns neither the corpus nor general text lists penalised: {}\n",
                              report.unlistedOneKanjiNounsPenalised) +
                  fmt::format("kana-prefix spellings priced as their 御 spelling: {}\n", report.kanaPrefixSpellingsPriced) +
                  fmt::format("symbols and letters read as a word raised above the word: {}\n", report.symbolNamesFloored) +
                  fmt::format("contracted forms of the dependent いる priced as their full form: {}\n",
                              report.contractedFormsPriced) +
                  fmt::format("kanji names added or raised with the ids of their dearer katakana spelling: {}\n",
                              report.kanjiNamesWithKatakanaIds) +
                  fmt::format("composite numerals added: {}\nsound-changed numeral-and-counter words added: {}\n"
                              "corpus nouns joined as counted pieces: {}\n",
                              report.compositeNumerals, report.soundChangedCounterWords, report.countedPiecesJoined) +
                  (cleanup.numerals.counterDigits
                       ? fmt::format("counted words spelt in digits first: {}\n", report.digitCountedWords)
                       : std::string()) +
                  (cleanup.webSpellings
                       ? fmt::format("nouns web text does not write penalised: {}\n", report.unlistedWebSpellingsPenalised)
                       : std::string()) +
                  (cleanup.basicWords ? fmt::format("verbs and adjectives the basic vocabulary spells otherwise penalised: {}\n",
                                                    report.unlistedBasicLemmasPenalised)
                                      : std::string()) +
                  (cleanup.addWords ? fmt::format("words added from {}: {}\n", cleanup.addedWordsSource, report.wordsAdded)
                                    : std::string()) +
                  moreSources +
                  (cleanup.meaningClasses ? fmt::format("entries with a meaning class: {}\n", report.meaningClassesSet)
                                          : std::string()) +
                  fmt::format("next-word row files: {}\n", report.nextWordFiles));
  } catch (...) {
    // The error-code form does not throw, so trouble while clearing up cannot take the place of
    // the exception being passed on.
    std::error_code ec;
    fs::remove_all(tmp, ec);
    throw;
  }
  // The old dictionary steps aside before the new one takes its name, since a rename cannot
  // replace a folder that has files in it. If the second rename fails, the previous dictionary is
  // still there under the .old name.
  fs::remove_all(old);
  if (fs::exists(out)) fs::rename(out, old);
  fs::rename(tmp, out);
  std::error_code ec;
  // The new dictionary is in place by now, so failing to delete the old one is not treated as an
  // error; the next build removes it.
  fs::remove_all(old, ec);
  return report;
}

}  // namespace kanakanji::ipadic
