// A rule table that turns typed pieces into characters incrementally: the best rule
// whose key ends with the new piece and the end of the produced text rewrites it.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "ConverterUtils/Character.h"
#include "ConverterUtils/OrderedMap.h"
#include "KanaKanjiEngine/Composition/InputPiece.h"

namespace kanakanji {

class InputTable final {
 public:
  // A key element: a piece matched exactly, or the wildcard that matches any piece.
  struct KeyElement {
    std::optional<InputPiece> piece;  // absent: the wildcard
    static KeyElement of(InputPiece p) { return KeyElement{std::move(p)}; }
    static KeyElement any1() { return KeyElement{std::nullopt}; }
    bool isAny1() const { return !piece.has_value(); }
    friend bool operator==(const KeyElement& a, const KeyElement& b) { return a.piece == b.piece; }
  };
  // An output element: a character, or the text of what the key's wildcard matched.
  struct ValueElement {
    std::optional<Character> character;  // absent: the wildcard
    static ValueElement of(Character c) { return ValueElement{std::move(c)}; }
    static ValueElement any1() { return ValueElement{std::nullopt}; }
    bool isAny1() const { return !character.has_value(); }
    friend bool operator==(const ValueElement& a, const ValueElement& b) { return a.character == b.character; }
  };
  using Key = std::vector<KeyElement>;
  using Value = std::vector<ValueElement>;
  struct KeyHash {
    size_t operator()(const Key& key) const;
  };
  using Mapping = OrderedMap<Key, Value, KeyHash>;
  using UnorderedMapping = std::unordered_map<Key, Value, KeyHash>;
  enum class Ordering { lastInputWins };

  struct TrieNode;
  // What the matching has bound on its path: the piece the wildcard matched.
  struct State {
    std::optional<InputPiece> resolvedAny1;
    friend bool operator==(const State& a, const State& b) { return a.resolvedAny1 == b.resolvedAny1; }
  };
  struct Match {
    const TrieNode* node;
    State state;
    int length;  // in key elements
  };

  // The table without rules.
  InputTable();
  // Rules in the order the map yields them.
  explicit InputTable(const UnorderedMapping& baseMapping);
  // Merges tables: a later table overrides outputs, rules keep their first position.
  InputTable(const std::vector<InputTable>& tables, Ordering order);
  explicit InputTable(Mapping orderedBaseMapping);

  // The built-in tables, each built once on first use.
  static const InputTable& empty();
  static const InputTable& defaultRomanToKana();
  static const InputTable& defaultAZIK();
  static const InputTable& defaultKanaJIS();
  static const InputTable& defaultKanaUS();

  const Mapping& baseMapping() const { return impl_->baseMapping; }
  const std::set<std::vector<Character>>& unstableSuffixes() const { return impl_->unstableSuffixes; }
  int maxUnstableSuffixLength() const { return impl_->maxUnstableSuffixLength; }
  int maxKeyCount() const { return impl_->maxKeyCount; }
  // Unfinished key text → the katakana outputs it can still lead to, in rule order.
  const OrderedMap<std::u16string, std::vector<std::u16string>>& possibleNexts() const { return impl_->possibleNexts; }

  // Applies a piece to the buffer; returns how many trailing characters were replaced.
  int apply(std::vector<Character>& buffer, const InputPiece& piece) const;
  std::optional<Match> bestSuffixMatch(const std::vector<Character>& buffer, const InputPiece& piece) const;
  static std::optional<std::vector<Character>> outputCharacters(const TrieNode* node, const State& state);
  // The plain rule: each key character a character piece, each value character output.
  static std::pair<Key, Value> ruleElements(std::u16string_view key, std::u16string_view value);

  // Two tables are the same when they share their built contents.
  bool sharesContentsWith(const InputTable& other) const { return impl_ == other.impl_; }

 private:
  struct Impl {
    Mapping baseMapping;
    std::set<std::vector<Character>> unstableSuffixes;
    int maxUnstableSuffixLength = 0;
    int maxKeyCount = 0;
    OrderedMap<std::u16string, std::vector<std::u16string>> possibleNexts;
    std::unique_ptr<TrieNode> trieRoot;
    ~Impl();
  };
  std::shared_ptr<const Impl> impl_;
};

}  // namespace kanakanji
