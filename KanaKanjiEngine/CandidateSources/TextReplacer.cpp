/*
 * Builds an emoji table from a tab-separated text file and answers two kinds of lookup: by a typed
 * word, and by an emoji next to the cursor. The file constructor reads the bytes and passes them
 * to fromText, which decodes, normalises to NFC and fills a Data object that is read-only from
 * then on. sharedFromFile puts a cache in front of that. Lookups normalise their input to NFC too,
 * since entries are found by exact comparison. An unreadable or undecodable file leads to a
 * warning and an empty table.
 */
#include "KanaKanjiEngine/CandidateSources/TextReplacer.h"

#include <unicode/ustring.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>

#include "ConverterUtils/Character.h"
#include "ConverterUtils/CharacterUtils.h"
#include "KanaKanjiEngine/CandidateSources/SplitText.h"
#include "KanaKanjiEngine/DictionaryStore/DictionaryWarning.h"

namespace kanakanji {
namespace {

// CR and LF count separately here; fromText deals with the pair.
bool isLineBreak(char16_t c) {
  return c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == u'\u0085' || c == u'\u2028' || c == u'\u2029';
}

// Strict: a file that is not valid UTF-8 is not read at all.
std::optional<std::u16string> decodeStrictly(std::string_view utf8) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  // The first call has no buffer and just measures, so the overflow error is the expected outcome;
  // other failures, such as invalid bytes, end the read.
  u_strFromUTF8(nullptr, 0, &length, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
  std::u16string out(static_cast<size_t>(length), u'\0');
  // ICU functions return at once when the status already holds a failure, so the overflow from
  // measuring has to be cleared before the real conversion.
  status = U_ZERO_ERROR;
  u_strFromUTF8(reinterpret_cast<UChar*>(out.data()), length, nullptr, utf8.data(), static_cast<int32_t>(utf8.size()),
                &status);
  if (U_FAILURE(status)) return std::nullopt;
  return out;
}

std::vector<std::u16string> nonEmptyItems(std::u16string_view field) {
  std::vector<std::u16string> out;
  // Skipping empty items means that an empty field gives an empty list, and "a,,b" gives two
  // items.
  for (const auto item : splitKeepingEmpty(field, u',')) {
    if (!item.empty()) out.push_back(nfc(item));
  }
  return out;
}

std::u16string lowercased(std::u16string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const auto* src = reinterpret_cast<const UChar*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  const int32_t needed = u_strToLower(nullptr, 0, src, length, "", &status);
  std::u16string out(static_cast<size_t>(needed), u'\0');
  status = U_ZERO_ERROR;
  u_strToLower(reinterpret_cast<UChar*>(out.data()), needed, src, length, "", &status);
  return U_FAILURE(status) ? std::u16string(text) : out;
}

std::u16string lastCharacter(std::u16string_view text) {
  const auto list = characters(text);
  return list.empty() ? std::u16string() : list.back().text();
}

}  // namespace

// Starts on an empty table instead of a null pointer, so lookups can use data_ without a check.
TextReplacer::TextReplacer() : data_(std::make_shared<const Data>()) {}

// Delegating first puts the empty table in place, so the early return below leaves a usable
// object. A missing provider gives an empty path, which takes that same route.
TextReplacer::TextReplacer(const EmojiDataProvider& emojiDataProvider) : TextReplacer() {
  const std::filesystem::path path = emojiDataProvider ? emojiDataProvider() : std::filesystem::path();
  std::error_code ec;
  std::ifstream in;
  if (std::filesystem::is_regular_file(path, ec)) in.open(path, std::ios::binary);
  std::ostringstream bytes;
  if (in) bytes << in.rdbuf();
  // An empty file passes this check and gives a table without entries and without a warning.
  if (!in.is_open() || in.bad()) {
    dictionaryWarning("Warning: the emoji dictionary " + path.string() + " cannot be read; no emoji are offered");
    return;
  }
  *this = fromText(bytes.str(), path.string());
}

TextReplacer TextReplacer::sharedFromFile(const std::filesystem::path& path) {
  struct Parsed {
    std::uintmax_t size;
    std::filesystem::file_time_type modified;
    TextReplacer replacer;
  };
  static std::mutex mutex;
  static std::map<std::filesystem::path, Parsed> parsed;
  std::error_code sizeError, timeError;
  // Size and time are taken before the file is read. If it changes during the read, the older
  // stamp is stored, a later call finds a mismatch, and the file is parsed again.
  const auto size = std::filesystem::file_size(path, sizeError);
  const auto modified = std::filesystem::last_write_time(path, timeError);
  // Without a stamp a cached entry could not be checked, so the file is read directly and the
  // cache left alone.
  if (sizeError || timeError) return TextReplacer([&] { return path; });
  // Held while parsing: a second adapter made meanwhile waits for this copy instead of its own.
  std::lock_guard lock(mutex);
  if (const auto it = parsed.find(path); it != parsed.end() && it->second.size == size && it->second.modified == modified)
    return it->second.replacer;
  TextReplacer replacer([&] { return path; });
  // An empty result is not kept, and an older entry for the path is dropped, so the next call
  // tries the file again.
  if (replacer.emojiGroups().empty()) parsed.erase(path);
  else parsed.insert_or_assign(path, Parsed{size, modified, replacer});
  return replacer;
}

// Each non-empty line holds a base emoji, its search words and its variations, separated by tabs.
// A line with base A, words x,y and variations B,C files A, B, C under both x and y, marks B and C
// as non-base, and adds one group. Entries read before a malformed line are kept.
TextReplacer TextReplacer::fromText(std::string_view utf8, std::string_view source) {
  const auto text = decodeStrictly(utf8);
  if (!text) {
    dictionaryWarning("Warning: the emoji dictionary " + std::string(source) +
                      " is not UTF-8 text; no emoji are offered");
    return TextReplacer();
  }
  auto data = std::make_shared<Data>();
  size_t lineNumber = 1;
  size_t start = 0;
  while (start <= text->size()) {
    size_t end = start;
    while (end < text->size() && !isLineBreak((*text)[end])) ++end;
    const std::u16string_view line = std::u16string_view(*text).substr(start, end - start);
    if (!line.empty()) {
      // Empty fields are kept, so a line without variations still needs its second tab to count as
      // three fields.
      const auto fields = splitKeepingEmpty(line, u'\t');
      if (fields.size() != 3) {
        // What comes after a damaged line cannot be trusted to be lines of this file.
        dictionaryWarning("Warning: the emoji dictionary " + std::string(source) + " has a malformed line " +
                          std::to_string(lineNumber) + " (" + std::to_string(fields.size()) +
                          " fields instead of 3); the rest of the file is ignored");
        break;
      }
      std::u16string base = nfc(fields[0]);
      std::vector<std::u16string> variations = nonEmptyItems(fields[2]);
      for (const auto& word : nonEmptyItems(fields[1])) {
        // A word found on several lines collects the emoji of them all, in file order.
        auto& list = data->emojiSearchDict[word];
        list.push_back(base);
        list.insert(list.end(), variations.begin(), variations.end());
      }
      // Has to run before the next statement, which moves the variations away.
      data->nonBaseEmojis.insert(variations.begin(), variations.end());
      data->emojiGroups.push_back(EmojiGroup{std::move(base), std::move(variations)});
    }
    if (end >= text->size()) break;
    // A CR LF pair ends one numbered line (the Part's empty line between its halves is skipped).
    const bool crlf = (*text)[end] == u'\r' && end + 1 < text->size() && (*text)[end + 1] == u'\n';
    if (!crlf) ++lineNumber;
    start = end + 1;
  }
  return TextReplacer(std::shared_ptr<const Data>(std::move(data)));
}

std::vector<TextReplacer::SearchResultItem> TextReplacer::getSearchResult(std::u16string_view query,
                                                                          const std::vector<ReplacementTarget>& target,
                                                                          bool ignoreNonBaseEmoji) const {
  // The query is lowercased, turned into hiragana and normalised, in that order. Words from the
  // file are merely normalised, so they are found when the file already has them in this form.
  const std::u16string key = nfc(toHiragana(lowercased(query)));
  if (std::find(target.begin(), target.end(), ReplacementTarget::emoji) == target.end()) return {};
  const auto it = data_->emojiSearchDict.find(key);
  if (it == data_->emojiSearchDict.end()) return {};
  std::vector<SearchResultItem> out;
  for (const auto& emoji : it->second) {
    // The set covers the whole file: an emoji listed as a variation in one group is skipped here
    // even if it is the base of another.
    if (ignoreNonBaseEmoji && data_->nonBaseEmojis.count(emoji)) continue;
    out.push_back(SearchResultItem{key, emoji});
  }
  return out;
}

// No value means that the character is in no group; an empty list means that it is in one but has
// no alternatives. The first matching group in file order decides. In a group with base A and
// variations B and C, asking for B offers A and then C.
std::optional<std::vector<TextReplacer::ReplacementCandidate>> TextReplacer::offersOf(
    std::u16string_view character) const {
  const std::u16string wanted = nfc(character);
  for (const auto& group : data_->emojiGroups) {
    const bool member = group.base == wanted ||
                        std::find(group.variations.begin(), group.variations.end(), wanted) != group.variations.end();
    if (!member) continue;
    std::vector<ReplacementCandidate> out;
    auto offer = [&](const std::u16string& replace) {
      if (replace != wanted) out.push_back(ReplacementCandidate{wanted, replace, group.base, ReplacementTarget::emoji});
    };
    offer(group.base);
    for (const auto& v : group.variations) offer(v);
    return out;
  }
  return std::nullopt;
}

std::vector<TextReplacer::ReplacementCandidate> TextReplacer::getReplacementCandidate(
    std::u16string_view left, std::u16string_view center, std::u16string_view right,
    const std::vector<ReplacementTarget>& target) const {
  (void)right;
  if (target.empty()) return {};
  // A single character in the centre takes precedence. If it belongs to a group, that answer is
  // final even when empty; otherwise the character just before the centre is tried.
  if (characterCount(center) == 1) {
    if (auto offers = offersOf(center)) return *offers;
  }
  if (left.empty()) return {};
  // Looks at the last whole character of the left text, not its last UTF-16 unit, since an emoji
  // can take several units.
  return offersOf(lastCharacter(left)).value_or(std::vector<ReplacementCandidate>{});
}

}  // namespace kanakanji
