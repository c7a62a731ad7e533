// Receives the conversions the user confirmed, so the converter can prefer them later.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/session/ConversionClause.h"

namespace vastrel {

class ILearningConverter {
 public:
  virtual ~ILearningConverter() = default;
  virtual void Learn(const std::optional<std::u16string>& context, const std::vector<ConversionClause>& clauses) = 0;
};

}  // namespace vastrel
