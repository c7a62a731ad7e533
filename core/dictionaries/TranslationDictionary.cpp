/*
 * Turns a three-field word list into a map from surface to senses and answers two questions from
 * it: translations to offer for a typed word, and a short gloss for a text. Both searches try
 * prefixes from the longest possible length down, and the first listed prefix decides, with no
 * retry on a shorter one. They differ in what may follow that prefix: Lookup accepts a fixed set
 * of endings, Meaning whatever has no kanji or katakana.
 */
#include "core/dictionaries/TranslationDictionary.h"

#include <algorithm>
#include <array>

namespace vastrel {
namespace {

using namespace dictionary_text;

// The empty entry lets a key that is listed in full count as having an ending. The whole rest must
// equal one entry, so では is refused although で and は are both here.
constexpr std::array<std::u16string_view, 20> kEndings = {
    u"",   u"な", u"に", u"だ", u"です", u"の", u"を",   u"が",   u"は",   u"も",
    u"と", u"で", u"へ", u"や", u"から", u"まで", u"より", u"って", u"とか", u"さ"};

bool IsKanjiOrKatakana(char16_t c) { return TranslationDictionary::IsKanji(c) || (c >= 0x30A1 && c <= 0x30F6); }

bool HasKanjiOrKatakana(std::u16string_view s) { return std::any_of(s.begin(), s.end(), IsKanjiOrKatakana); }

bool Contains(const std::vector<std::u16string>& list, std::u16string_view s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

}  // namespace

bool TranslationDictionary::IsEnding(std::u16string_view rest) {
  return std::find(kEndings.begin(), kEndings.end(), rest) != kEndings.end();
}

TranslationDictionary TranslationDictionary::Parse(std::u16string_view text) {
  TranslationDictionary d;
  for (auto raw : Split(text, u'\n')) {
    auto fields = ThreeFields(raw);
    if (!fields) continue;
    auto [surface, pos, words] = *fields;
    auto pieces = SplitAny(words, u",");
    auto it = d.entries_.find(surface);
    // A surface that occurs on several lines gathers its senses in line order, which is the order
    // Meaning reads them in.
    if (it == d.entries_.end()) it = d.entries_.emplace(std::u16string(surface), std::vector<Sense>{}).first;
    it->second.push_back(Sense{std::u16string(pos), {pieces.begin(), pieces.end()}});
    d.maxLength_ = std::max(d.maxLength_, surface.size());
  }
  return d;
}

TranslationDictionary TranslationDictionary::Load(const PackagedReader& packaged) {
  return Parse(packaged("translations.txt"));
}

std::shared_ptr<const TranslationDictionary> TranslationDictionary::Shared() {
  // A throwing initialiser leaves the static unset, so a later call tries again.
  static const std::shared_ptr<const TranslationDictionary> instance =
      std::make_shared<const TranslationDictionary>(Load());
  return instance;
}

std::optional<std::vector<std::u16string>> TranslationDictionary::LookupKey(std::u16string_view key) const {
  // An empty key or an empty dictionary gives a length of 0 and skips the loop, so the unsigned
  // counter never goes below zero.
  for (size_t i = std::min(maxLength_, key.size()); i >= 1; --i) {
    auto it = entries_.find(key.substr(0, i));
    if (it == entries_.end()) continue;
    auto rest = key.substr(i);
    // The longest listed prefix decides: a rest that is no ending rules this key out.
    if (!IsEnding(rest)) return std::nullopt;
    static constexpr std::array<std::u16string_view, 5> afterNa = {u"na", u"i", u"n", u"adv", u"v"};
    static constexpr std::array<std::u16string_view, 5> afterNi = {u"adv", u"na", u"n", u"i", u"v"};
    static constexpr std::array<std::u16string_view, 5> otherwise = {u"n", u"na", u"i", u"v", u"adv"};
    const auto& order = rest == u"な" ? afterNa : rest == u"に" ? afterNi : otherwise;
    std::vector<std::u16string> out;
    for (auto tag : order) {
      std::u16string_view suffix = rest;
      // After な the ending is dropped for every tag, after に only for adv and na. With a noun
      // sense "school" for 学校, the key 学校に gives "schoolに".
      if (rest == u"な" || (rest == u"に" && (tag == u"adv" || tag == u"na"))) suffix = {};
      for (const auto& sense : it->second) {
        if (sense.PartOfSpeech != tag) continue;
        for (const auto& word : sense.Words) {
          if (out.size() >= MaxCandidates) return out;
          std::u16string candidate = word;
          candidate.append(suffix);
          if (!Contains(out, candidate)) out.push_back(std::move(candidate));
        }
      }
    }
    // This may be an empty list, when no sense has one of the five tags. It still counts as an
    // answer, so Lookup does not go on to the reading.
    return out;
  }
  return std::nullopt;
}

std::vector<std::u16string> TranslationDictionary::Lookup(std::u16string_view text,
                                                          std::u16string_view reading) const {
  if (auto r = LookupKey(text)) return std::move(*r);
  if (auto r = LookupKey(reading)) return std::move(*r);
  return {};
}

std::optional<std::u16string> TranslationDictionary::Meaning(std::u16string_view text) const {
  if (!HasKanjiOrKatakana(text)) return std::nullopt;
  for (size_t i = std::min(maxLength_, text.size()); i >= 1; --i) {
    auto it = entries_.find(text.substr(0, i));
    if (it == entries_.end()) continue;
    // With 東京 listed, 東京では is accepted here, while 東京駅 gives nothing if it is not listed itself,
    // because 駅 would be left unexplained.
    if (HasKanjiOrKatakana(text.substr(i))) return std::nullopt;
    std::vector<std::u16string> words;
    for (const auto& sense : it->second)
      for (const auto& w : sense.Words) {
        // Leaves only the inner loop; later senses stop at their first word in the same way.
        // Repeated words do not use up the limit.
        if (words.size() >= MaxGlossWords) break;
        if (!Contains(words, w)) words.push_back(w);
      }
    if (words.empty()) return std::nullopt;
    std::u16string out;
    for (size_t k = 0; k < words.size(); ++k) {
      if (k > 0) out.append(u", ");
      out.append(words[k]);
    }
    return out;
  }
  return std::nullopt;
}

}  // namespace vastrel
