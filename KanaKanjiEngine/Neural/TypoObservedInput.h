// What the typo search observes and how corrected keys turn into text: the input table, keyboard
// topology and observed source for an input style, the observed elements of a composing text, and
// the table operations the search feeds corrected keys through. Texts come out in katakana form.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "KanaKanjiEngine/Composition/ComposingText.h"
#include "KanaKanjiEngine/Composition/InputStyle.h"
#include "KanaKanjiEngine/Composition/InputTable.h"
#include "KanaKanjiEngine/Neural/KeyTopology.h"

namespace kanakanji {

// Raw key presses, or the kana they were already converted to (for kana keyboards).
enum class TypoObservedSource { convertTarget, composingInput };

struct TypoGenerationConfig {
  InputTable table;
  const KeyTopology* keyTopology;
  TypoObservedSource observedSource;
};

struct TypoObservedElement {
  InputPiece inputPiece;
  Character character;
  KeyTopology::NeighborDistances neighborDistances;
  // The character and its neighbours, ascending: what may have been meant.
  std::vector<Character> targetCharacters;
};

TypoGenerationConfig makeTypoGenerationConfig(const InputStyle& inputStyle);
std::vector<TypoObservedElement> makeTypoObservedElements(const ComposingText& composingText,
                                                          const TypoGenerationConfig& config);
// The distinct outputs (ascending) that a pending key text can still lead to.
std::vector<std::u16string> typoPendingOutputs(std::u16string_view pending, const TypoGenerationConfig& config);
// The keys fed through the table as if typed.
std::u16string typoApplyInputTable(std::u16string_view keys, const TypoGenerationConfig& config);
bool typoIsPendingKeyPrefix(std::u16string_view text, const TypoGenerationConfig& config);
// The longest tail of the corrected keys that the table leaves waiting at the end of `converted`.
std::u16string typoPendingSuffix(std::u16string_view corrected, std::u16string_view converted,
                                 const TypoGenerationConfig& config);

}  // namespace kanakanji
