// The kana-kanji converter the core asks; the core does no conversion of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/session/ConversionClause.h"

namespace vastrel {

class IKanjiConverter {
 public:
  virtual ~IKanjiConverter() = default;
  // The converted text of the whole reading, or nothing.
  virtual std::optional<std::u16string> Convert(std::u16string_view hiragana) = 0;
  // The reading split into clauses whose readings joined equal it, or nothing.
  virtual std::optional<std::vector<ConversionClause>> ConvertClauses(
      std::u16string_view hiragana, const std::optional<std::u16string>& context) = 0;
};

}  // namespace vastrel
