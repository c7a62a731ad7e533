/*
 * Parses candidate lists into tables keyed by reading and answers look-ups from them. Packaged
 * lists fill a base that is only read once built and may be shared, while user files and later
 * additions go into the dictionary's own tables. The parsers hand each line to Add or AddOver,
 * which drop repeats and append, so loading order decides candidate order. A look-up joins base
 * and own lists, base first, and carries a trailing particle over to each candidate.
 */
#include "core/dictionaries/CandidateDictionary.h"

#include <algorithm>
#include <array>
#include <exception>

#include "core/session/Log.h"

namespace vastrel {
namespace {

using namespace dictionary_text;

// The empty first entry lets a reading that matches in full pass the same test as one with a
// particle, so Lookup needs no separate case. Just one ending is accepted: から passes, からは does
// not.
constexpr std::array<std::u16string_view, 22> kEndings = {
    u"",   u"を", u"が", u"は", u"に", u"で", u"と",   u"も",   u"へ", u"の", u"や",
    u"な", u"だ", u"です", u"から", u"まで", u"より", u"って", u"とか", u"さ", u"ね", u"よ"};

bool Holds(const std::vector<std::u16string>& list, std::u16string_view s) {
  // Lists are short (a handful of candidates), so a linear check is cheapest.
  return std::find(list.begin(), list.end(), s) != list.end();
}

const std::vector<std::u16string>* Find(const CandidateDictionary::Table& table, std::u16string_view key) {
  auto it = table.find(key);
  return it == table.end() ? nullptr : &it->second;
}

// Each line as (reading, candidates) to `sink`.
template <typename Sink>
void ParseSpaceList(std::u16string_view text, Sink&& sink) {
  for (auto line : Split(text, u'\n')) {
    // The comment goes before splitting, so a candidate in this format cannot contain '#'. A line
    // such as "ぽつん #ぽつり" is left with one piece and skipped. Having \r among the separators takes
    // care of CRLF files.
    auto pieces = SplitAny(StripComment(line), u" \t\r\u3000");
    if (pieces.size() < 2) continue;
    std::vector<std::u16string> words(pieces.begin() + 1, pieces.end());
    sink(pieces[0], words);
  }
}

template <typename Sink>
void ParseTabList(std::u16string_view text, Sink&& sink) {
  for (auto raw : Split(text, u'\n')) {
    auto line = TrimTrailingCr(raw);
    // The '#' is looked for in a trimmed view, so an indented comment line counts too. A '#'
    // further on stays, which emoticons such as "(# ^ ^ #)" need.
    if (auto t = Trim(line); !t.empty() && t.front() == u'#') continue;
    std::vector<std::u16string_view> pieces;
    // Only tabs separate, so spaces inside a candidate survive. Empty pieces are dropped, and a
    // doubled tab adds no empty candidate.
    for (auto piece : Split(line, u'\t'))
      if (auto p = Trim(piece); !p.empty()) pieces.push_back(p);
    if (pieces.size() < 2) continue;
    std::vector<std::u16string> words(pieces.begin() + 1, pieces.end());
    sink(pieces[0], words);
  }
}

}  // namespace

bool CandidateDictionary::IsEnding(std::u16string_view rest) {
  return std::find(kEndings.begin(), kEndings.end(), rest) != kEndings.end();
}

std::shared_ptr<const CandidateDictionary::Tables> CandidateDictionary::BuildPackaged(const PackagedReader& packaged) {
  auto tables = std::make_shared<Tables>();
  // The order matters: a word listed for the same reading in candidates.txt and brands.txt keeps
  // its earlier place. An exception from the reader passes through, so no half-filled tables are
  // returned.
  AddText(tables->Words, packaged("candidates.txt"));
  AddTabText(tables->Emoji, packaged("emoji.txt"));
  AddTabText(tables->Emoji, packaged("emoji-cldr.txt"));
  AddText(tables->Words, packaged("loanwords.txt"));
  AddText(tables->Words, packaged("brands.txt"));
  return tables;
}

std::shared_ptr<const CandidateDictionary::Tables> CandidateDictionary::SharedPackaged() {
  // A throwing initialiser leaves the static unset, so a later call tries again.
  static const std::shared_ptr<const Tables> tables = BuildPackaged(DefaultPackagedReader());
  return tables;
}

namespace {

// Takes the dictionary by value and gives it back by move, as it cannot be copied. Each file has
// its own try block, so an emoji file that fails does not keep the candidates from loading.
CandidateDictionary WithUserFiles(CandidateDictionary d, const std::optional<std::filesystem::path>& userDirectory) {
  if (!userDirectory) return d;
  try {
    if (auto text = ReadUserFile(*userDirectory, "emoji.txt")) d.AddTabText(*text);
  } catch (const std::exception& e) {
    Log::Warn(std::string("ユーザーの絵文字辞書を読めませんでした: ") + e.what());
  }
  try {
    if (auto text = ReadUserFile(*userDirectory, "candidates.txt")) d.AddText(*text);
  } catch (const std::exception& e) {
    Log::Warn(std::string("ユーザーの候補辞書を読めませんでした: ") + e.what());
  }
  return d;
}

}  // namespace

CandidateDictionary CandidateDictionary::Load(const std::optional<std::filesystem::path>& userDirectory) {
  return WithUserFiles(CandidateDictionary(SharedPackaged()), userDirectory);
}

CandidateDictionary CandidateDictionary::Load(const std::optional<std::filesystem::path>& userDirectory,
                                              const PackagedReader& packaged) {
  // Builds fresh tables on each call, so a caller's own reader never touches the shared ones.
  return WithUserFiles(CandidateDictionary(BuildPackaged(packaged)), userDirectory);
}

void CandidateDictionary::AddText(Table& entries, std::u16string_view text) {
  ParseSpaceList(text, [&](std::u16string_view reading, const std::vector<std::u16string>& words) {
    Add(entries, reading, words);
  });
}

void CandidateDictionary::AddTabText(Table& entries, std::u16string_view text) {
  ParseTabList(text, [&](std::u16string_view reading, const std::vector<std::u16string>& words) {
    Add(entries, reading, words);
  });
}

void CandidateDictionary::AddText(std::u16string_view text) {
  ParseSpaceList(text, [&](std::u16string_view reading, const std::vector<std::u16string>& words) {
    // Writes go to own_ alone; base_ may be shared with other dictionaries and is only read.
    AddOver(base_->Words, own_.Words, reading, words);
  });
}

void CandidateDictionary::AddTabText(std::u16string_view text) {
  ParseTabList(text, [&](std::u16string_view reading, const std::vector<std::u16string>& words) {
    AddOver(base_->Emoji, own_.Emoji, reading, words);
  });
}

void CandidateDictionary::Add(std::u16string_view reading, std::span<const std::u16string> words) {
  AddOver(base_->Words, own_.Words, reading, words);
}

void CandidateDictionary::Add(Table& entries, std::u16string_view reading, std::span<const std::u16string> words) {
  auto it = entries.find(reading);
  if (it == entries.end()) it = entries.emplace(std::u16string(reading), std::vector<std::u16string>{}).first;
  for (const auto& w : words)
    if (!Holds(it->second, w)) it->second.push_back(w);
}

void CandidateDictionary::AddOver(const Table& base, Table& own, std::u16string_view reading,
                                  std::span<const std::u16string> words) {
  const auto* packaged = Find(base, reading);
  auto it = own.find(reading);
  // The entry is made even if no word turns out to be new. The empty list left behind is harmless,
  // since Lookup then takes its candidates from the base.
  if (it == own.end()) it = own.emplace(std::u16string(reading), std::vector<std::u16string>{}).first;
  // With 橋 and 箸 packaged for はし, adding 箸 and はし棒 stores only はし棒. Lookup relies on this to join
  // the two lists without checking for repeats.
  for (const auto& w : words)
    if (!(packaged && Holds(*packaged, w)) && !Holds(it->second, w)) it->second.push_back(w);
}

std::vector<std::u16string> CandidateDictionary::Lookup(const Table& base, const Table& own,
                                                        std::u16string_view reading) {
  const size_t n = reading.size();
  // Tries the longest prefix first. For はしから the full reading is not listed, はしか leaves ら, which
  // is no ending, and はし leaves から, so 橋 becomes 橋から. An empty reading skips the loop, and i never
  // reaches 0, where the unsigned counter would wrap.
  for (size_t i = n; i >= 1; --i) {
    // A one-character reading counts only by itself; otherwise いを would give each candidate of い
    // with を attached.
    if (i == 1 && n > 1) break;
    auto rest = reading.substr(i);
    if (!IsEnding(rest)) continue;
    auto prefix = reading.substr(0, i);
    const auto* first = Find(base, prefix);
    const auto* second = Find(own, prefix);
    if (!first && !second) continue;
    std::vector<std::u16string> out;
    for (const auto* list : {first, second}) {
      if (!list) continue;
      for (const auto& c : *list) {
        std::u16string s = c;
        s.append(rest);
        out.push_back(std::move(s));
      }
    }
    // The first listed prefix settles the result, and shorter ones are not mixed in.
    return out;
  }
  return {};
}

std::vector<std::u16string> CandidateDictionary::Lookup(const Table& entries, std::u16string_view reading) {
  // An empty second table lets the two-table search serve a single one.
  static const Table none;
  return Lookup(entries, none, reading);
}

std::vector<std::u16string> CandidateDictionary::Lookup(std::u16string_view reading) const {
  auto out = LookupWords(reading);
  for (auto& e : LookupEmoji(reading))
    if (!Holds(out, e)) out.push_back(std::move(e));
  return out;
}

bool CandidateDictionary::Contains(std::u16string_view reading) const {
  // Compares whole readings without splitting endings, so はしを can be absent here although Lookup
  // finds candidates for it.
  return Find(base_->Words, reading) || Find(own_.Words, reading) || Find(base_->Emoji, reading) ||
         Find(own_.Emoji, reading);
}

int CandidateDictionary::Count() const {
  // A set, because one reading can occur in several of the tables and must count once.
  U16Set readings;
  for (const Table* t : {&base_->Words, &own_.Words, &base_->Emoji, &own_.Emoji})
    for (const auto& [reading, _] : *t) readings.insert(reading);
  return static_cast<int>(readings.size());
}

}  // namespace vastrel
