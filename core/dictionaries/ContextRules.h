// Chooses among homophones by cue words in the text around the clause.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/composition/WordList.h"
#include "core/dictionaries/DictionaryText.h"

namespace vastrel {

class ContextRules final {
 public:
  struct Rule {
    std::u16string Candidate;
    std::vector<std::u16string> Cues;
  };

  ContextRules() = default;
  ContextRules(ContextRules&&) = default;
  ContextRules& operator=(ContextRules&&) = default;
  ContextRules(const ContextRules&) = delete;
  ContextRules& operator=(const ContextRules&) = delete;

  // The packaged "contexts.txt", then the user's file of that name when given.
  static ContextRules Load(const std::optional<std::filesystem::path>& userDirectory,
                           const PackagedReader& packaged = DefaultPackagedReader());

  // Lines "読み 候補 : 手がかり 手がかり …"; rules keep their line order.
  void AddText(std::u16string_view text);
  // The candidate of the best-scoring rule of the longest listed prefix, followed by the
  // rest of the reading; nullopt when no cue of that prefix occurs in `surrounding`.
  std::optional<std::u16string> Choose(std::u16string_view reading, std::u16string_view surrounding) const;
  // The same, with the length of that prefix in `prefixLength` when a rule chose.
  std::optional<std::u16string> Choose(std::u16string_view reading, std::u16string_view surrounding,
                                       size_t& prefixLength) const;
  int Count() const;

 private:
  U16Map<std::vector<Rule>> rules_;
  size_t maxReadingLength_ = 0;
};

}  // namespace vastrel
