/*
 * Enumerates alternative readings of a stretch of typed input by a depth-first walk over an
 * explicit stack. Construction collects, for each input position, the candidates for the one or
 * two keys starting there (nodes_) and seeds stack_ from the first position. next() pops entries,
 * pushes their continuations, and returns the first one that ends inside the allowed range and
 * that the following key would not rewrite. The stack is last in, first out, so candidates come
 * back in the reverse of their order in nodes_. pruneStack() can cut whole branches between calls.
 */
#include "KanaKanjiEngine/Composition/TypoCorrectionGenerator.h"

#include <algorithm>

#include "ConverterUtils/CharacterUtils.h"

namespace kanakanji {
namespace {

using Table = std::unordered_map<std::u16string, std::vector<TypoCorrectionGenerator::TypoCandidate>>;

std::vector<ComposingText::InputElement> elementsOf(std::u16string_view text, const InputStyle& style) {
  std::vector<ComposingText::InputElement> out;
  for (Character& c : characters(text)) out.emplace_back(std::move(c), style);
  return out;
}

bool isRomajiStyle(const InputStyle& s) {
  return s.kind() == InputStyle::Kind::roman2kana ||
         (s.kind() == InputStyle::Kind::mapped && s.id() == InputTableID::defaultRomanToKana());
}

// Feeds the elements one by one and in order, because a later key may rewrite the tail an earlier
// one left: b followed by a becomes a single kana.
void extendAll(TypoCorrectionGenerator::Groups& groups, const std::vector<ComposingText::InputElement>& elements) {
  for (const auto& e : elements) ComposingText::extend(groups, e);
}

}  // namespace

// Built once on first use and shared by all generators. Keys are katakana, so callers must fold
// hiragana before the lookup. Each replacement is one kana for one kana, which keeps the number of
// elements in a reading equal to the number of inputs it covers. Row order is visible to callers:
// ハ lists バ then パ, and next() yields パ first.
const Table& TypoCorrectionGenerator::directTypoTable() {
  static const Table table = [] {
    struct Row {
      std::u16string_view key;
      std::vector<std::pair<std::u16string_view, float>> replacements;
    };
    const Row rows[] = {
        {u"カ", {{u"ガ", 7.0f}}},
        {u"キ", {{u"ギ", 3.5f}}},
        {u"ク", {{u"グ", 3.5f}}},
        {u"ケ", {{u"ゲ", 3.5f}}},
        {u"コ", {{u"ゴ", 3.5f}}},
        {u"サ", {{u"ザ", 3.5f}}},
        {u"シ", {{u"ジ", 3.5f}}},
        {u"ス", {{u"ズ", 3.5f}}},
        {u"セ", {{u"ゼ", 3.5f}}},
        {u"ソ", {{u"ゾ", 3.5f}}},
        {u"タ", {{u"ダ", 6.0f}}},
        {u"チ", {{u"ヂ", 3.5f}}},
        {u"ツ", {{u"ッ", 6.0f}, {u"ヅ", 4.5f}}},
        {u"テ", {{u"デ", 6.0f}}},
        {u"ト", {{u"ド", 4.5f}}},
        {u"ハ", {{u"バ", 4.5f}, {u"パ", 6.0f}}},
        {u"ヒ", {{u"ビ", 3.5f}, {u"ピ", 4.5f}}},
        {u"フ", {{u"ブ", 3.5f}, {u"プ", 4.5f}}},
        {u"ヘ", {{u"ベ", 3.5f}, {u"ペ", 4.5f}}},
        {u"ホ", {{u"ボ", 3.5f}, {u"ポ", 4.5f}}},
        {u"バ", {{u"パ", 3.5f}}},
        {u"ビ", {{u"ピ", 3.5f}}},
        {u"ブ", {{u"プ", 3.5f}}},
        {u"ベ", {{u"ペ", 3.5f}}},
        {u"ボ", {{u"ポ", 3.5f}}},
        {u"ヤ", {{u"ャ", 3.5f}}},
        {u"ユ", {{u"ュ", 3.5f}}},
        {u"ヨ", {{u"ョ", 3.5f}}},
    };
    Table t;
    for (const Row& row : rows)
      for (const auto& [value, weight] : row.replacements)
        t[std::u16string(row.key)].push_back(TypoCandidate{elementsOf(value, InputStyle::direct()), weight});
    return t;
  }();
  return table;
}

// Keys and replacements are both two letters long, so a replacement covers exactly the inputs it
// stands for. A single romaji letter finds nothing here; slips are found through the two-key
// windows.
const Table& TypoCorrectionGenerator::romanTypoTable() {
  static const Table table = [] {
    const std::pair<std::u16string_view, std::u16string_view> rows[] = {
        {u"bs", u"ba"}, {u"no", u"bo"}, {u"li", u"ki"}, {u"lo", u"ko"}, {u"lu", u"ku"},
        {u"my", u"mu"}, {u"tp", u"to"}, {u"ts", u"ta"}, {u"wi", u"wo"}, {u"pu", u"ou"},
    };
    Table t;
    for (const auto& [key, value] : rows)
      t[std::u16string(key)].push_back(TypoCandidate{elementsOf(value, InputStyle::roman2kana()), 3.5f});
    return t;
  }();
  return table;
}

// Lists what the keys in the window may stand for, replacements first and the keys as typed last.
// A window that mixes direct and romaji input falls into the `other` class.
std::vector<TypoCorrectionGenerator::TypoCandidate> TypoCorrectionGenerator::typoCandidates(
    std::span<const InputElement> window) {
  enum class Class { direct, romaji, other };
  const bool allDirect = std::all_of(window.begin(), window.end(),
                                     [](const InputElement& e) { return e.inputStyle == InputStyle::direct(); });
  const bool allRomaji =
      std::all_of(window.begin(), window.end(), [](const InputElement& e) { return isRomajiStyle(e.inputStyle); });
  const Class cls = allDirect ? Class::direct : allRomaji ? Class::romaji : Class::other;

  if (cls == Class::other) {
    // Input of another style passes through unchanged at no penalty, so the walk can still step
    // over it. A pair yields nothing, since its two elements are already reachable one at a time.
    if (window.size() == 1) return {TypoCandidate{{window[0]}, 0.0f}};
    return {};
  }
  std::u16string key;
  for (const InputElement& e : window)
    if (auto c = e.piece.textCharacter()) key += toKatakana(*c).text();
  const Table& table = cls == Class::direct ? directTypoTable() : romanTypoTable();
  std::vector<TypoCandidate> out;
  if (auto it = table.find(key); it != table.end()) out = it->second;
  const std::vector<Character> keyCharacters = characters(key);
  // The typed key itself costs nothing. It is added for one-character keys and not for pairs,
  // where two single steps already give the same reading; adding it there too would produce
  // duplicates.
  if (keyCharacters.size() == 1) {
    // A key typed through the mapped default romaji table is retagged roman2kana here, the style
    // the table's replacements also carry.
    const InputStyle style = cls == Class::direct ? InputStyle::direct() : InputStyle::roman2kana();
    out.push_back(TypoCandidate{{InputElement(keyCharacters[0], style)}, 0.0f});
  }
  return out;
}

TypoCorrectionGenerator::TypoCorrectionGenerator(std::vector<InputElement> inputs, ProcessRange range)
    : inputs_(std::move(inputs)) {
  const int total = static_cast<int>(inputs_.size());
  // The order of the three clamps matters: each uses bounds settled before it, so low never
  // exceeds high, which std::clamp requires. With one input, {5, 5, 9} becomes {1, 1, 1}, an empty
  // stretch, and {-3, -1, 9} becomes {0, 0, 1}.
  range.leftIndex = std::clamp(range.leftIndex, 0, total);
  range.rightIndexUpper = std::clamp(range.rightIndexUpper, range.leftIndex, total);
  range.rightIndexLower = std::clamp(range.rightIndexLower, range.leftIndex, range.rightIndexUpper);
  range_ = range;
  count_ = range_.rightIndexUpper - range_.leftIndex;

  const auto at = [&](int i) { return inputs_.begin() + range_.leftIndex + i; };
  nodes_.resize(static_cast<size_t>(count_));
  for (int i = 0; i < count_; ++i) {
    auto& list = nodes_[static_cast<size_t>(i)];
    list = typoCandidates(std::span<const InputElement>(&*at(i), 1));
    // The last position of the stretch gets no pair, so no candidate reaches past rightIndexUpper.
    if (i + 1 < count_) {
      auto pairs = typoCandidates(std::span<const InputElement>(&*at(i), 2));
      list.insert(list.end(), pairs.begin(), pairs.end());
    }
  }
  // With nothing to read, nodes_[0] does not exist; the stack stays empty and next() returns
  // nullopt at once.
  if (count_ == 0) return;

  const Groups prefixGroups = ComposingText::convertTargetElements(
      std::span<const InputElement>(inputs_.data(), static_cast<size_t>(range_.leftIndex)));
  const std::u16string prefixText = ComposingText::text(prefixGroups);
  for (const TypoCandidate& c : nodes_[0]) {
    if (static_cast<int>(c.inputElements.size()) > count_) continue;
    Groups own;
    extendAll(own, c.inputElements);
    // Converts the first candidate both alone and after the preceding input. With k before the
    // stretch and a as its first key, the joined text is one kana while the separate texts give
    // "ka", so that candidate is not pushed. Entries keep only the stretch's own groups, never the
    // prefix.
    Groups joinedGroups = prefixGroups;
    extendAll(joinedGroups, c.inputElements);
    // A first key that would merge with the input before the stretch starts nothing.
    if (ComposingText::text(joinedGroups) == prefixText + ComposingText::text(own))
      stack_.push_back(Entry{std::move(own), static_cast<int>(c.inputElements.size()), c.weight});
  }
}

std::optional<TypoCorrectionGenerator::Result> TypoCorrectionGenerator::next() {
  while (!stack_.empty()) {
    Entry entry = std::move(stack_.back());
    stack_.pop_back();
    const int n = entry.count;
    // n counts the inputs consumed from leftIndex, so a stretch starting at 1 with one input
    // consumed ends at index 1.
    const int end = range_.leftIndex + n - 1;
    std::optional<Result> result;
    if (range_.rightIndexLower <= end && end < range_.rightIndexUpper) {
      bool settled = true;
      const size_t nextIndex = static_cast<size_t>(range_.leftIndex + n);
      // Checked against the whole input, not count_, so a key just after the stretch also counts.
      // For "ka" read up to the k alone, the a would turn k into kana, so k is no reading.
      if (nextIndex < inputs_.size()) {
        Groups extended = entry.convertTargetElements;
        ComposingText::extend(extended, inputs_[nextIndex]);
        settled = convertTargetExtends(entry.convertTargetElements, extended);
      }
      if (settled) {
        std::vector<Character> text;
        for (const auto& g : entry.convertTargetElements)
          for (const Character& c : g.string) text.push_back(toKatakana(c));
        result = Result{std::move(text), end, entry.penalty};
      }
    }
    // Continuations are pushed before the result is returned, so pruneStack() after a next() call
    // also reaches the longer readings that grow from the one just returned.
    if (n < count_) {
      // Once the cap is reached, the rest follows the typed input without further cost. The check
      // precedes the step, so a total may pass the cap: two ガ for カ cost 14, and only the third
      // key is then fixed.
      if (entry.penalty >= maxPenalty) {
        InputElement typed = inputs_[static_cast<size_t>(range_.leftIndex + n)];
        // This path bypasses nodes_, so it repeats the katakana folding that typoCandidates()
        // applies.
        if (auto c = typed.piece.textCharacter()) typed.piece = InputPiece::character(toKatakana(*c));
        Groups groups = entry.convertTargetElements;
        ComposingText::extend(groups, typed);
        stack_.push_back(Entry{std::move(groups), n + 1, entry.penalty});
      } else {
        for (const TypoCandidate& c : nodes_[static_cast<size_t>(n)]) {
          const int size = static_cast<int>(c.inputElements.size());
          if (n + size > count_) continue;
          Groups groups = entry.convertTargetElements;
          extendAll(groups, c.inputElements);
          stack_.push_back(Entry{std::move(groups), n + size, entry.penalty + c.weight});
        }
      }
    }
    if (result) return result;
  }
  return std::nullopt;
}

// Tells whether newer only adds to older, leaving its text untouched. When newer has more groups,
// each older group must reappear unchanged; with equal counts, the last group may grow but must
// keep its style and its existing characters.
bool TypoCorrectionGenerator::convertTargetExtends(const Groups& older, const Groups& newer) {
  if (newer.size() < older.size()) return false;
  if (newer.size() > older.size()) return std::equal(older.begin(), older.end(), newer.begin());
  // Both are empty here; back() below needs at least one group.
  if (older.empty()) return true;
  if (!std::equal(older.begin(), older.end() - 1, newer.begin())) return false;
  const auto& a = older.back();
  const auto& b = newer.back();
  return a.inputStyle == b.inputStyle && a.string.size() <= b.string.size() &&
         std::equal(a.string.begin(), a.string.end(), b.string.begin());
}

// Matches target against settled text only, walking the groups with p as the number of characters
// matched so far. Running out of text before target is complete gives false.
bool TypoCorrectionGenerator::convertTargetHasPrefix(const Groups& groups, const std::vector<Character>& target) {
  size_t p = 0;
  for (const auto& g : groups) {
    size_t stable = g.string.size();
    if (g.inputStyle != InputStyle::direct()) {
      const std::optional<InputTable> table = g.cachedTable ? g.cachedTable : ComposingText::tableOf(g.inputStyle);
      if (table) {
        const size_t longest = std::min(g.string.size(), static_cast<size_t>(table->maxUnstableSuffixLength()));
        // The longest matching suffix is tried first; stopping at a shorter one could count a
        // still pending letter as settled.
        for (size_t len = longest; len >= 1; --len) {
          std::vector<Character> suffix(g.string.end() - static_cast<ptrdiff_t>(len), g.string.end());
          if (table->unstableSuffixes().count(suffix)) {
            stable -= len;
            break;
          }
        }
      }
    }
    if (stable > 0) {
      const size_t m = std::min(stable, target.size() - p);
      if (!std::equal(g.string.begin(), g.string.begin() + static_cast<ptrdiff_t>(m),
                      target.begin() + static_cast<ptrdiff_t>(p)))
        return false;
      p += m;
      if (p == target.size()) return true;
    }
    // Text after a pending tail cannot be compared, since the tail may still change. For かk
    // against かき, か matches, k is pending, and the answer is false; against か alone it was already
    // true above.
    if (stable < g.string.size()) return false;
  }
  return false;
}

void TypoCorrectionGenerator::pruneStack(const std::vector<Character>& prefix) {
  // An empty target would match any entry with settled text, and so would drop nearly the whole
  // stack.
  if (prefix.empty()) return;
  // Removing an entry removes everything that would have grown from it. The prefix is not
  // remembered: entries still too short to match stay, and their later continuations are not
  // tested against it.
  std::erase_if(stack_, [&](const Entry& e) { return convertTargetHasPrefix(e.convertTargetElements, prefix); });
}

}  // namespace kanakanji
