/*
 * Finds a short explanation for a conversion candidate by its longest listed prefix. Parse fills a
 * table of surfaces and an index of stems; Lookup tries prefixes through Find, picks senses by
 * reading with Choose, and joins them with Format. Choose returns views into the senses, so they
 * are valid only as long as the dictionary's entries are.
 */
#include "core/dictionaries/MeaningDictionary.h"

#include <algorithm>

namespace vastrel {
namespace {

using namespace dictionary_text;

constexpr std::u16string_view kStemEndings = u"うくぐすつぬぶむるい";

bool HasKanjiOrKatakana(std::u16string_view s) {
  return std::any_of(s.begin(), s.end(),
                     [](char16_t c) { return MeaningDictionary::IsKanji(c) || MeaningDictionary::IsKatakana(c); });
}

}  // namespace

MeaningDictionary MeaningDictionary::Parse(std::u16string_view text) {
  MeaningDictionary d;
  for (auto raw : Split(text, u'\n')) {
    auto fields = ThreeFields(raw);
    if (!fields) continue;
    auto [surface, reading, meaning] = *fields;
    auto it = d.entries_.find(surface);
    if (it == d.entries_.end()) it = d.entries_.emplace(std::u16string(surface), std::vector<Sense>{}).first;
    it->second.push_back(Sense{std::u16string(reading), std::u16string(meaning)});
    // Lookup starts at this length. Stems are one unit shorter than their surface, so the bound
    // covers them too.
    d.maxLength_ = std::max(d.maxLength_, surface.size());
    if (surface.size() >= 2 && kStemEndings.find(surface.back()) != std::u16string_view::npos) {
      auto stem = surface.substr(0, surface.size() - 1);
      // The first surface to claim a stem keeps it: after 切る, a later 切す does not take over 切.
      if (std::any_of(stem.begin(), stem.end(), IsKanji) && d.stems_.find(stem) == d.stems_.end())
        d.stems_.emplace(std::u16string(stem), std::u16string(surface));
    }
  }
  return d;
}

MeaningDictionary MeaningDictionary::Load(const PackagedReader& packaged) { return Parse(packaged("meanings.txt")); }

std::shared_ptr<const MeaningDictionary> MeaningDictionary::Shared() {
  // A throwing initialiser leaves the static unset, so a later call tries again.
  static const std::shared_ptr<const MeaningDictionary> instance = std::make_shared<const MeaningDictionary>(Load());
  return instance;
}

const std::vector<MeaningDictionary::Sense>* MeaningDictionary::Find(std::u16string_view prefix) const {
  // Surfaces come before stems, so a listed 書 hides the stem of 書く.
  if (auto it = entries_.find(prefix); it != entries_.end()) return &it->second;
  if (auto s = stems_.find(prefix); s != stems_.end())
    if (auto it = entries_.find(s->second); it != entries_.end()) return &it->second;
  return nullptr;
}

std::optional<std::u16string> MeaningDictionary::Lookup(std::u16string_view text,
                                                        std::optional<std::u16string_view> reading) const {
  if (!HasKanjiOrKatakana(text)) return std::nullopt;
  // Counting down makes the longest listed prefix win, and the loop ends at 0 before the unsigned
  // index can wrap.
  for (size_t i = std::min(maxLength_, text.size()); i >= 1; --i) {
    const auto* senses = Find(text.substr(0, i));
    if (!senses) continue;
    // The rest may hold only characters such as kana or punctuation: 橋を渡る matches 橋, but を渡る
    // contains a kanji. Shorter prefixes need no try, as their rest would contain that same kanji.
    if (HasKanjiOrKatakana(text.substr(i))) return std::nullopt;
    return Format(Choose(*senses, reading));
  }
  return std::nullopt;
}

std::vector<std::u16string_view> MeaningDictionary::Choose(std::span<const Sense> senses,
                                                           std::optional<std::u16string_view> reading) {
  std::vector<std::u16string_view> matching;
  std::vector<std::u16string_view> general;
  std::vector<std::u16string_view> all;
  for (const auto& s : senses) {
    all.push_back(s.Meaning);
    if (s.Reading.empty())
      general.push_back(s.Meaning);
    else if (reading && reading->substr(0, s.Reading.size()) == s.Reading)
      matching.push_back(s.Meaning);
  }
  if (!matching.empty()) {
    matching.insert(matching.end(), general.begin(), general.end());
    return matching;
  }
  // With no matching reading, general senses are preferred; if there are none, every sense is
  // shown rather than nothing.
  return general.empty() ? all : general;
}

std::u16string MeaningDictionary::Format(std::span<const std::u16string_view> glosses) {
  if (glosses.empty()) return {};
  if (glosses.size() == 1) return std::u16string(glosses[0]);
  std::u16string out;
  for (size_t i = 0; i < std::min(glosses.size(), MaxSenses); ++i) {
    if (i > 0) out.push_back(u'\n');
    // U+2460 is ①, and the circled digits follow in order, so adding i numbers the senses.
    out.push_back(static_cast<char16_t>(u'\u2460' + i));
    out.push_back(u' ');
    out.append(glosses[i]);
  }
  return out;
}

}  // namespace vastrel
