/*
 * Turns a composing text into observed characters, each paired with the characters its
 * neighbouring keys could have produced, and works out what corrected keys become, or still wait
 * for, under an input table. An input style is first resolved to a config, and the other functions
 * take their table, topology and source from it. No state is kept between calls. The pending
 * suffix search builds on two of the other steps: a tail counts only if some rule can continue it
 * and replaying it through the table leaves it unchanged.
 */
#include "KanaKanjiEngine/Neural/TypoObservedInput.h"

#include <algorithm>
#include <set>

#include "ConverterUtils/CharacterUtils.h"
#include "KanaKanjiEngine/Composition/InputStyleManager.h"

namespace kanakanji {

namespace {

// The result is a reference, so a text that is not exactly one UTF-16 unit gets a static empty
// list that outlives the call.
const KeyTopology::NeighborDistances& typoNeighboursOf(const TypoGenerationConfig& config, const Character& c) {
  static const KeyTopology::NeighborDistances none;
  const auto& text = c.text();
  return text.size() == 1 ? config.keyTopology->neighborDistances(text[0]) : none;
}

TypoObservedElement typoObservedElement(InputPiece piece, Character c, const TypoGenerationConfig& config) {
  // The list starts with the typed character itself, so leaving it uncorrected stays one of the
  // choices.
  TypoObservedElement e{std::move(piece), c, typoNeighboursOf(config, c), {c}};
  for (const auto& [neighbour, distance] : e.neighborDistances) e.targetCharacters.emplace_back(neighbour);
  std::sort(e.targetCharacters.begin(), e.targetCharacters.end(),
            [](const Character& a, const Character& b) { return a.text() < b.text(); });
  return e;
}

// Only ASCII letters have a case on the keyboards the topologies describe.
Character typoLowerCased(const Character& c) {
  const auto& text = c.text();
  // 'A' is 65 and 'a' is 97, hence the 32. The size test comes first so that a longer text is
  // never judged by its first unit.
  if (text.size() == 1 && text[0] >= u'A' && text[0] <= u'Z') return Character(static_cast<char16_t>(text[0] + 32));
  return c;
}

// Whether the rule key begins with `count` plain character pieces spelling the text.
bool typoKeyStartsWith(const InputTable::Key& key, std::u16string_view text, size_t count) {
  const auto chars = characters(text);
  if (key.size() < count || chars.size() != count) return false;
  for (size_t i = 0; i < count; ++i) {
    const auto& element = key[i];
    // The wildcard test must come first: the piece is only dereferenced for elements that are not
    // the wildcard.
    if (element.isAny1() || !element.piece->isCharacter() || !(element.piece->characterValue() == chars[i])) return false;
  }
  return true;
}

}  // namespace

// The config points at a shared topology and does not own it. Direct input and mapped tables
// without continuations both get the kana setup, whose empty table leaves the keys as they are.
TypoGenerationConfig makeTypoGenerationConfig(const InputStyle& inputStyle) {
  using ID = KeyTopology::ID;
  const auto kana = [] {
    return TypoGenerationConfig{InputTable::empty(), &KeyTopology::shared(ID::iOSStandardFlickTenkey),
                                TypoObservedSource::convertTarget};
  };
  switch (inputStyle.kind()) {
    case InputStyle::Kind::direct:
      return kana();
    case InputStyle::Kind::roman2kana:
      return {InputStyleManager::shared().table(InputTableID::defaultRomanToKana()),
              &KeyTopology::shared(ID::macOSStandardQwerty), TypoObservedSource::composingInput};
    case InputStyle::Kind::mapped: {
      InputTable table = InputStyleManager::shared().table(inputStyle.id());
      if (table.possibleNexts().empty()) return kana();
      return {std::move(table), &KeyTopology::shared(ID::iOSStandardQwerty), TypoObservedSource::composingInput};
    }
  }
  return kana();
}

std::vector<TypoObservedElement> makeTypoObservedElements(const ComposingText& composingText,
                                                          const TypoGenerationConfig& config) {
  std::vector<TypoObservedElement> elements;
  if (config.observedSource == TypoObservedSource::convertTarget) {
    // Here the piece is rebuilt from the katakana character, because converted kana no longer
    // correspond one to one with key presses.
    for (Character& c : characters(toKatakana(composingText.convertTarget()))) {
      elements.push_back(typoObservedElement(InputPiece::character(c), c, config));
    }
    return elements;
  }
  for (const auto& element : composingText.input()) {
    const auto typed = element.piece.textCharacter();
    if (!typed) continue;  // composition separators are not typed characters
    // Only the character used for the neighbour lookup is lower-cased. The piece is stored as it
    // was typed, so a shifted key keeps its original form.
    elements.push_back(typoObservedElement(element.piece, typoLowerCased(*typed), config));
  }
  return elements;
}

std::vector<std::u16string> typoPendingOutputs(std::u16string_view pending, const TypoGenerationConfig& config) {
  // The set merges outputs reached by both routes below and gives the ascending order.
  std::set<std::u16string> outputs;
  if (const auto* nexts = config.table.possibleNexts().find(std::u16string(pending))) {
    for (const auto& next : *nexts) outputs.insert(toKatakana(next));
  }
  if (!pending.empty()) {
    const size_t count = characters(pending).size();
    for (const auto& [key, value] : config.table.baseMapping()) {
      // Accepts only keys made of the pending text plus one final wildcard. A rule from "n" and
      // the wildcard to "ん" and the wildcard would add "ン" for the pending text "n".
      if (key.size() != count + 1 || !key.back().isAny1() || !typoKeyStartsWith(key, pending, count)) continue;
      std::u16string literal;
      for (const auto& v : value) {
        // Whatever follows the wildcard depends on the next key, so only the fixed text before it
        // is a known output.
        if (v.isAny1()) break;
        literal += v.character->text();
      }
      if (!literal.empty()) outputs.insert(toKatakana(literal));
    }
  }
  return {outputs.begin(), outputs.end()};
}

std::u16string typoApplyInputTable(std::u16string_view keys, const TypoGenerationConfig& config) {
  std::vector<Character> buffer;
  for (Character& ch : characters(keys)) {
    const auto piece = InputPiece::character(ch);
    const auto match = config.table.bestSuffixMatch(buffer, piece);
    const auto output = match ? InputTable::outputCharacters(match->node, match->state) : std::nullopt;
    // Both a missing match and a matched node without output leave the key waiting in the buffer,
    // where a later key can complete it.
    if (!output) {
      buffer.push_back(std::move(ch));
      continue;
    }
    // The match length includes the current key, which is not in the buffer yet, so one less is
    // removed. For "ka", the match of length 2 removes the "k" before the output goes in.
    const size_t removed = std::min(buffer.size(), static_cast<size_t>(std::max(match->length - 1, 0)));
    buffer.resize(buffer.size() - removed);
    buffer.insert(buffer.end(), output->begin(), output->end());
  }
  std::u16string text;
  for (const auto& c : buffer) text += c.text();
  // Katakana conversion waits until the end, so that matching sees the buffer exactly as the table
  // wrote it.
  return toKatakana(text);
}

bool typoIsPendingKeyPrefix(std::u16string_view text, const TypoGenerationConfig& config) {
  if (const auto* nexts = config.table.possibleNexts().find(std::u16string(text)); nexts && !nexts->empty()) {
    return true;
  }
  // An empty text would count as the beginning of every non-empty key in the loop below.
  if (text.empty()) return false;
  const size_t count = characters(text).size();
  for (const auto& [key, value] : config.table.baseMapping()) {
    // The key must be strictly longer: a text that already spells a whole key is not waiting on
    // that rule.
    if (key.size() > count && typoKeyStartsWith(key, text, count)) return true;
  }
  return false;
}

std::u16string typoPendingSuffix(std::u16string_view corrected, std::u16string_view converted,
                                 const TypoGenerationConfig& config) {
  const auto chars = characters(corrected);
  // Going from long to short makes the first hit the longest. For "kak" and "カk", the whole text
  // is rejected because it converts to "カk", and "k" is returned. For "カキ", "k" fails the final
  // check.
  for (size_t length = chars.size(); length >= 1; --length) {
    std::u16string suffix;
    for (size_t i = chars.size() - length; i < chars.size(); ++i) suffix += chars[i].text();
    if (!typoIsPendingKeyPrefix(suffix, config)) continue;
    if (typoApplyInputTable(suffix, config) != suffix) continue;
    if (converted.ends_with(suffix)) return suffix;
  }
  return {};
}

}  // namespace kanakanji
