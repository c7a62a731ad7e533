#include "core/dictionaries/CandidateDictionary.h"

#include <array>
#include <exception>

#include "core/session/Log.h"

namespace vastrel {
namespace {

using namespace dictionary_text;

constexpr std::array<std::u16string_view, 22> kEndings = {
    u"",   u"を", u"が", u"は", u"に", u"で", u"と",   u"も",   u"へ", u"の", u"や",
    u"な", u"だ", u"です", u"から", u"まで", u"より", u"って", u"とか", u"さ", u"ね", u"よ"};

std::vector<std::u16string> ToStrings(std::span<const std::u16string_view> pieces) {
  return {pieces.begin(), pieces.end()};
}

}  // namespace

bool CandidateDictionary::IsEnding(std::u16string_view rest) {
  for (auto e : kEndings)
    if (e == rest) return true;
  return false;
}

CandidateDictionary CandidateDictionary::Load(const std::optional<std::filesystem::path>& userDirectory,
                                              const PackagedReader& packaged) {
  CandidateDictionary d;
  d.AddText(packaged("candidates.txt"));
  d.AddTabText(packaged("emoji.txt"));
  d.AddTabText(packaged("emoji-cldr.txt"));
  d.AddText(packaged("loanwords.txt"));
  d.AddText(packaged("brands.txt"));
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

void CandidateDictionary::AddText(std::u16string_view text) {
  for (auto line : Split(text, u'\n')) {
    auto pieces = SplitAny(StripComment(line), u" \t\r\u3000");
    if (pieces.size() < 2) continue;
    auto words = ToStrings(std::span(pieces).subspan(1));
    Add(entries_, pieces[0], words);
  }
}

void CandidateDictionary::AddTabText(std::u16string_view text) {
  for (auto raw : Split(text, u'\n')) {
    auto line = TrimTrailingCr(raw);
    if (auto t = Trim(line); !t.empty() && t.front() == u'#') continue;
    std::vector<std::u16string_view> pieces;
    for (auto piece : Split(line, u'\t')) {
      auto p = Trim(piece);
      if (!p.empty()) pieces.push_back(p);
    }
    if (pieces.size() < 2) continue;
    auto words = ToStrings(std::span(pieces).subspan(1));
    Add(emoji_, pieces[0], words);
  }
}

void CandidateDictionary::Add(std::u16string_view reading, std::span<const std::u16string> words) {
  Add(entries_, reading, words);
}

void CandidateDictionary::Add(Table& entries, std::u16string_view reading, std::span<const std::u16string> words) {
  auto it = entries.find(reading);
  if (it == entries.end()) it = entries.emplace(std::u16string(reading), std::vector<std::u16string>{}).first;
  auto& list = it->second;
  for (const auto& w : words) {
    // Lists are short (a handful of candidates), so a linear check is cheapest.
    bool present = false;
    for (const auto& existing : list)
      if (existing == w) {
        present = true;
        break;
      }
    if (!present) list.push_back(w);
  }
}

std::vector<std::u16string> CandidateDictionary::Lookup(const Table& entries, std::u16string_view reading) {
  const size_t n = reading.size();
  for (size_t i = n; i >= 1; --i) {
    if (i == 1 && n > 1) break;
    auto rest = reading.substr(i);
    if (!IsEnding(rest)) continue;
    auto it = entries.find(reading.substr(0, i));
    if (it == entries.end()) continue;
    std::vector<std::u16string> out;
    out.reserve(it->second.size());
    for (const auto& c : it->second) {
      std::u16string s = c;
      s.append(rest);
      out.push_back(std::move(s));
    }
    return out;
  }
  return {};
}

std::vector<std::u16string> CandidateDictionary::Lookup(std::u16string_view reading) const {
  auto out = LookupWords(reading);
  for (auto& e : LookupEmoji(reading)) {
    bool present = false;
    for (const auto& w : out)
      if (w == e) {
        present = true;
        break;
      }
    if (!present) out.push_back(std::move(e));
  }
  return out;
}

bool CandidateDictionary::Contains(std::u16string_view reading) const {
  return entries_.find(reading) != entries_.end() || emoji_.find(reading) != emoji_.end();
}

int CandidateDictionary::Count() const {
  size_t n = entries_.size();
  for (const auto& [reading, _] : emoji_)
    if (entries_.find(reading) == entries_.end()) ++n;
  return static_cast<int>(n);
}

}  // namespace vastrel
