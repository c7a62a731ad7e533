// The converter over the host's convert and learn callbacks; reads the slots at every call,
// so a registration made after a session was created takes effect at once.
#pragma once

#include "core/session/IKanjiConverter.h"
#include "core/session/ILearningConverter.h"

namespace vastrel {

class CallbackConverter final : public IKanjiConverter, public ILearningConverter {
 public:
  std::optional<std::u16string> Convert(std::u16string_view hiragana) override;
  // A reply of the wrong shape (a line without a tab or with an empty reading, or readings
  // that do not join to the given reading) is rejected whole.
  std::optional<std::vector<ConversionClause>> ConvertClauses(
      std::u16string_view hiragana, const std::optional<std::u16string>& context) override;
  // Drops the whole batch when any clause is empty or holds a tab or line feed.
  void Learn(const std::optional<std::u16string>& context, const std::vector<ConversionClause>& clauses) override;

  // The clause-line parse of a convert reply, exposed for the adapters' tests.
  static std::optional<std::vector<ConversionClause>> ParseClauses(std::u16string_view reply,
                                                                   std::u16string_view hiragana);
};

}  // namespace vastrel
