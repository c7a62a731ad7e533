// SettingsJson: the settings record in the JSON form of "config.json", both ways,
// and the key-wise merge of a foreign settings tree into a "config.json" tree.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/config/Settings.h"

namespace vastrel {

// A document that does not have the accepted form of the settings file.
class SettingsFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SettingsJson final {
 public:
  SettingsJson() = delete;

  static constexpr int MaxDepth = 64;

  // All 73 keys in the file's order ("ProfileNames" right after "ActiveProfile").
  static nlohmann::ordered_json ToTree(const Settings& settings);
  // Reads the members the record knows; unknown keys are skipped, missing keys keep
  // the constructor's defaults. Throws SettingsFormatError on any wrong value.
  static Settings FromTree(const nlohmann::ordered_json& object);
  // Lenient text (comments, trailing commas, byte-order mark) to a tree; the literal
  // null counts as an empty object. Throws SettingsFormatError.
  static nlohmann::ordered_json ParseText(std::string_view text);
  // The record's values replace those in `tree`; keys the record does not know stay
  // where they are, and keys the tree lacks are appended in the file's order.
  static void Overlay(nlohmann::ordered_json& tree, const Settings& settings);

  // The first member whose name equals `key` ignoring letter case, or nullptr.
  static const nlohmann::ordered_json* Find(const nlohmann::ordered_json& object, std::string_view key,
                                            std::string* name = nullptr);
  // Adds to `target` each of `keys` that `source` has (found ignoring case, not
  // null) and `target` lacks; for "AppProfiles" objects, adds the applications
  // the target lacks (trimmed names, ignoring case). Returns the count added;
  // the members `target` already had keep their values and order.
  static int MergeKeys(const nlohmann::ordered_json& source, nlohmann::ordered_json& target,
                       std::span<const std::string_view> keys);
  // MergeKeys over two "config.json" files; with `apply` and a count above 0 the
  // target is rewritten atomically, indented. The dry run returns the same count.
  // A missing source gives 0; unparsable files throw SettingsFormatError, a failed
  // write std::runtime_error.
  static int MergeFiles(const std::filesystem::path& source, const std::filesystem::path& target,
                        std::span<const std::string_view> keys, bool apply);
};

}  // namespace vastrel
