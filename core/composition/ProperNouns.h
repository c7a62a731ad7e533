// English proper nouns with their canonical capitalisation ("GitHub", "iPhone"), so
// that typed lower-case letters can be shown and offered in that form.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/composition/WordList.h"

namespace vastrel {

class ProperNouns final {
 public:
  ProperNouns() = default;
  ProperNouns(const ProperNouns&) = delete;
  ProperNouns& operator=(const ProperNouns&) = delete;
  ProperNouns(ProperNouns&&) = default;
  ProperNouns& operator=(ProperNouns&&) = default;

  // The packaged "propernouns.txt", then the user's file of that name when present;
  // an unreadable user file is logged and the packaged entries remain.
  static ProperNouns Load(const std::optional<std::filesystem::path>& userDirectory);

  // One list text: "#" comments; entries split at spaces, tabs, CRs and commas; only
  // ASCII letters and digits; the first capitalisation of a word wins.
  void AddText(std::u16string_view text);

  // Lower-case forms in the order first seen.
  const std::vector<std::u16string>& LowercaseWords() const { return lowercase_; }
  // The list holds exactly the canonical forms' keys.
  bool Contains(std::u16string_view lower) const { return words_.ContainsWord(lower); }
  bool HasPrefix(std::u16string_view lower) const { return words_.HasPrefix(lower); }
  size_t Longest() const { return words_.Longest(); }
  std::optional<std::u16string> Canonical(std::u16string_view lower) const;

 private:
  FlatU16Map<std::u16string> canonical_;
  std::vector<std::u16string> lowercase_;
  WordList words_;
};

}  // namespace vastrel
