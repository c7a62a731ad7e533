// The application's records of the core's reply to a key, commit, selection or flip.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvanta {

struct TextEdit {
  // UTF-16 units to delete before the caret, then `text` is inserted there.
  int64_t deleteBefore = 0;
  std::u16string text;

  bool operator==(const TextEdit&) const = default;
};

struct CompositionView {
  std::u16string text;
  bool converting = false;
  int64_t selectedIndex = 0;
  int64_t selectedClause = 0;
  std::u16string hint;
  std::vector<std::u16string> candidates;
  std::vector<std::u16string> clauses;
  std::optional<std::u16string> meaning;
  std::optional<std::u16string> suggestion;

  bool operator==(const CompositionView&) const = default;
};

struct SessionResult {
  bool consumed = false;
  std::vector<TextEdit> commits;
  std::optional<CompositionView> view;

  bool operator==(const SessionResult&) const = default;
};

// Decodes the core's JSON strictly: every required key present with its exact JSON type,
// unknown keys ignored. Nothing (and a reason in `error`) when any part does not fit.
std::optional<SessionResult> decodeSessionResult(std::string_view json, std::string* error = nullptr);

}  // namespace norvanta
