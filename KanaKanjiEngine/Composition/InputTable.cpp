/*
 * Compiles rewriting rules into a trie and applies them to a growing buffer of characters, one
 * typed piece at a time. Construction also derives the sets that describe unfinished keys. apply()
 * asks bestSuffixMatch() for the best rule ending in the new piece, cuts the matched tail off the
 * buffer and appends what outputCharacters() makes of the rule. Copies of a table share the built
 * contents, which do not change afterwards.
 */
#include "KanaKanjiEngine/Composition/InputTable.h"

#include "ConverterUtils/CharacterUtils.h"

namespace kanakanji {

struct InputTable::TrieNode {
  // What a key press is looked up by. The intention of a rule's own key piece is left out, so
  // rules differing only there share a node and the later output stays.
  struct KeySignature {
    Character input;
    InputPiece::Modifiers modifiers;
    friend bool operator==(const KeySignature& a, const KeySignature& b) {
      return a.input == b.input && a.modifiers == b.modifiers;
    }
  };
  struct KeySignatureHash {
    size_t operator()(const KeySignature& s) const { return CharacterHash()(s.input) * 31u + s.modifiers.bits; }
  };

  std::optional<Value> output;
  std::unordered_map<Character, std::unique_ptr<TrieNode>, CharacterHash> charChildren;
  std::unique_ptr<TrieNode> separatorChild;
  std::unique_ptr<TrieNode> any1Child;
  std::unordered_map<KeySignature, std::unique_ptr<TrieNode>, KeySignatureHash> keyChildren;

  const TrieNode* charChild(const Character& c) const {
    auto it = charChildren.find(c);
    return it == charChildren.end() ? nullptr : it->second.get();
  }
  const TrieNode* keyChild(const KeySignature& s) const {
    auto it = keyChildren.find(s);
    return it == keyChildren.end() ? nullptr : it->second.get();
  }
};

// Defined here because destroying a unique_ptr to TrieNode needs the complete type, which the
// header only declares.
InputTable::Impl::~Impl() = default;

size_t InputTable::KeyHash::operator()(const Key& key) const {
  size_t h = key.size();
  // Multiplying before the XOR makes the order of elements count; the wildcard adds 0, so pieces
  // add their hash plus 1.
  for (const KeyElement& e : key) h = h * 1000003u ^ (e.piece ? e.piece->hash() + 1 : 0);
  return h;
}

InputTable::InputTable() : InputTable(Mapping{}) {}

InputTable::InputTable(const UnorderedMapping& baseMapping)
    : InputTable([&] {
        Mapping ordered;
        for (const auto& [k, v] : baseMapping) ordered.set(k, v);
        return ordered;
      }()) {}

InputTable::InputTable(const std::vector<InputTable>& tables, Ordering)
    : InputTable([&] {
        Mapping merged;
        for (const InputTable& t : tables)
          for (const auto& [k, v] : t.baseMapping()) merged.set(k, v);
        return merged;
      }()) {}

InputTable::InputTable(Mapping orderedBaseMapping) {
  auto impl = std::make_shared<Impl>();
  impl->baseMapping = std::move(orderedBaseMapping);
  impl->trieRoot = std::make_unique<TrieNode>();

  // Plain rules by key text; a later rule of an equal text replaces the earlier
  // output but keeps its place, so the result does not depend on hash order.
  OrderedMap<std::u16string, std::u16string> plain;
  for (const auto& [key, value] : impl->baseMapping) {
    std::vector<Character> chars;
    for (size_t g = 0; g < key.size(); ++g) {
      // Inserted before this element is added, so the full key stays out: kyo gives the empty
      // prefix, k and ky. Separators, keys and wildcards add no character.
      impl->unstableSuffixes.insert(chars);
      const KeyElement& e = key[g];
      if (e.piece && e.piece->isCharacter()) chars.push_back(e.piece->characterValue());
    }
    impl->maxKeyCount = std::max(impl->maxKeyCount, static_cast<int>(key.size()));

    bool isPlain = !key.empty();
    std::u16string keyText;
    for (const KeyElement& e : key) {
      if (!e.piece || !e.piece->isCharacter()) {
        isPlain = false;
        break;
      }
      keyText += e.piece->characterValue().text();
    }
    if (isPlain) {
      std::u16string valueText;
      for (const ValueElement& v : value)
        if (v.character) valueText += v.character->text();
      plain.set(keyText, toKatakana(valueText));
    }

    // Walks the key backwards, since matching starts at the newest piece: the rule kyo becomes the
    // path o, y, k.
    TrieNode* node = impl->trieRoot.get();
    for (auto it = key.rbegin(); it != key.rend(); ++it) {
      std::unique_ptr<TrieNode>* slot;
      if (it->isAny1()) {
        slot = &node->any1Child;
      } else if (it->piece->isCharacter()) {
        slot = &node->charChildren[it->piece->characterValue()];
      } else if (it->piece->isSeparator()) {
        slot = &node->separatorChild;
      } else {
        slot = &node->keyChildren[TrieNode::KeySignature{it->piece->input(), it->piece->modifiers()}];
      }
      if (!*slot) *slot = std::make_unique<TrieNode>();
      node = slot->get();
    }
    // An empty key ends at the root and stores no output, so a match covers at least the new
    // piece.
    if (node != impl->trieRoot.get()) node->output = value;
  }
  for (const auto& s : impl->unstableSuffixes)
    impl->maxUnstableSuffixLength = std::max(impl->maxUnstableSuffixLength, static_cast<int>(s.size()));

  for (const auto& [keyText, katakana] : plain) {
    const std::vector<Character> chars = characters(keyText);
    std::u16string prefix;
    for (size_t j = 1; j < chars.size(); ++j) {
      prefix += chars[j - 1].text();
      // kyo adds キョ under k and under ky; equal outputs of different rules are kept as duplicates.
      impl->possibleNexts[prefix].push_back(katakana);
    }
  }
  impl_ = std::move(impl);
}

std::optional<InputTable::Match> InputTable::bestSuffixMatch(const std::vector<Character>& buffer,
                                                             const InputPiece& piece) const {
  struct Frame {
    const TrieNode* node;
    State state;
    int depth;
    int any1;
    int keyExact;
  };
  std::optional<Frame> best;
  // The longest match wins, then the one with fewer wildcards, then an exact key rule over a
  // character rule; on a full tie the first one offered stays.
  auto beats = [&](int depth, int any1, int keyExact) {
    if (!best) return true;
    if (depth != best->depth) return depth > best->depth;
    if (any1 != best->any1) return any1 < best->any1;
    return keyExact > best->keyExact;
  };
  std::vector<Frame> stack;
  stack.reserve(static_cast<size_t>(std::max(impl_->maxKeyCount, 2)));
  stack.push_back(Frame{impl_->trieRoot.get(), State{}, 0, 0, 0});
  auto offer = [&](const TrieNode* child, const State& state, int depth, int any1, int keyExact) {
    if (!child) return;
    if (child->output && beats(depth, any1, keyExact)) best = Frame{child, state, depth, any1, keyExact};
    stack.push_back(Frame{child, state, depth, any1, keyExact});
  };

  while (!stack.empty()) {
    Frame f = std::move(stack.back());
    stack.pop_back();
    if (f.depth >= impl_->maxKeyCount) continue;
    // Depth 0 is the new piece and depth d the d-th character from the buffer's end, so buffer ky
    // with piece o allows depths 0 to 2.
    if (f.depth > static_cast<int>(buffer.size())) continue;
    const InputPiece p =
        f.depth == 0 ? piece : InputPiece::character(buffer[buffer.size() - static_cast<size_t>(f.depth)]);
    switch (p.kind()) {
      case InputPiece::Kind::character:
        offer(f.node->charChild(p.characterValue()), f.state, f.depth + 1, f.any1, f.keyExact);
        break;
      case InputPiece::Kind::key: {
        // A key press is tried as its character and as a key with modifiers, so plain character
        // rules work for it too. The new depth is the literal 1 because keys and separators occur
        // only as the new piece; the buffer holds characters.
        const Character& c = p.intention() ? *p.intention() : p.input();
        offer(f.node->charChild(c), f.state, 1, f.any1, f.keyExact);
        offer(f.node->keyChild(TrieNode::KeySignature{c, p.modifiers()}), f.state, 1, f.any1, f.keyExact + 1);
        break;
      }
      case InputPiece::Kind::compositionSeparator:
        offer(f.node->separatorChild.get(), f.state, 1, f.any1, f.keyExact);
        break;
    }
    // The first wildcard binds its piece and later ones need an equal piece: two wildcards match
    // bb but not bc.
    if (f.node->any1Child && (!f.state.resolvedAny1 || *f.state.resolvedAny1 == p)) {
      State next{f.state.resolvedAny1 ? f.state.resolvedAny1 : std::optional<InputPiece>(p)};
      offer(f.node->any1Child.get(), next, f.depth + 1, f.any1 + 1, f.keyExact);
    }
  }
  if (!best) return std::nullopt;
  // The node pointer belongs to this table's trie and is valid only while a table sharing these
  // contents lives.
  return Match{best->node, best->state, best->depth};
}

std::optional<std::vector<Character>> InputTable::outputCharacters(const TrieNode* node, const State& state) {
  if (!node || !node->output) return std::nullopt;
  std::vector<Character> out;
  // A wildcard output adds nothing when the key bound no piece or when the bound piece is a
  // separator.
  for (const ValueElement& v : *node->output) {
    if (v.character) {
      out.push_back(*v.character);
    } else if (state.resolvedAny1) {
      if (auto c = state.resolvedAny1->textCharacter()) out.push_back(*c);
    }
  }
  return out;
}

int InputTable::apply(std::vector<Character>& buffer, const InputPiece& piece) const {
  if (auto match = bestSuffixMatch(buffer, piece)) {
    // The length counts the new piece, which is not in the buffer yet: kyo matches 3 elements and
    // removes the 2 characters ky.
    const size_t removed = std::min(buffer.size(), static_cast<size_t>(std::max(match->length - 1, 0)));
    buffer.resize(buffer.size() - removed);
    if (auto out = outputCharacters(match->node, match->state)) buffer.insert(buffer.end(), out->begin(), out->end());
    return static_cast<int>(removed);
  }
  if (auto c = piece.textCharacter()) buffer.push_back(*c);
  return 0;
}

std::pair<InputTable::Key, InputTable::Value> InputTable::ruleElements(std::u16string_view key,
                                                                       std::u16string_view value) {
  Key k;
  for (Character& c : characters(key)) k.push_back(KeyElement::of(InputPiece::character(std::move(c))));
  Value v;
  for (Character& c : characters(value)) v.push_back(ValueElement::of(std::move(c)));
  return {std::move(k), std::move(v)};
}

}  // namespace kanakanji
