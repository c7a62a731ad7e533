// One clause of a conversion: its hiragana reading and its converted text.
#pragma once

#include <string>

namespace vastrel {

struct ConversionClause final {
  std::u16string Reading;
  std::u16string Text;

  bool operator==(const ConversionClause&) const = default;
};

}  // namespace vastrel
