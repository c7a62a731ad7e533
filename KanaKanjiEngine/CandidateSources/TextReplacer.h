// The engine's emoji knowledge, read once from the emoji dictionary file: the emoji listed under a
// word, and the other forms (skin tones, genders) that may take the place of an emoji in the text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kanakanji {

struct ConverterBehaviorSemantics {
  enum class ReplacementTarget : uint8_t { emoji = 0 };
  static std::optional<ReplacementTarget> replacementTargetFromRawValue(uint8_t raw) {
    if (raw == 0) return ReplacementTarget::emoji;
    return std::nullopt;
  }
};

// Immutable once built; copies share the loaded data.
class TextReplacer {
 public:
  using ReplacementTarget = ConverterBehaviorSemantics::ReplacementTarget;
  using EmojiDataProvider = std::function<std::filesystem::path()>;

  struct SearchResultItem {
    std::u16string query;  // the normalised key that was looked up
    std::u16string text;   // the emoji
    bool inputable() const { return true; }
    std::u16string getDebugInformation() const { return u"SearchResultItem(" + text + u")"; }
    friend bool operator==(const SearchResultItem&, const SearchResultItem&) = default;
  };

  struct ReplacementCandidate {
    std::u16string target;   // the emoji found in the text
    std::u16string replace;  // the emoji offered in its place
    std::u16string base;     // the base emoji of its group
    ReplacementTarget targetType = ReplacementTarget::emoji;
    const std::u16string& text() const { return replace; }
    bool inputable() const { return true; }
    std::u16string getDebugInformation() const { return u"ReplacementCandidate(" + target + u"->" + replace + u")"; }
    friend bool operator==(const ReplacementCandidate&, const ReplacementCandidate&) = default;
  };

  struct EmojiGroup {
    std::u16string base;
    std::vector<std::u16string> variations;
  };

  // Empty: nothing is found. Request options made without a replacer carry this one, so making
  // options never reads a file.
  TextReplacer();
  // Reads the file at the provider's path (called once). An unreadable or non-UTF-8 file gives the
  // empty replacer; the first malformed line ends the reading. Both are reported to the engine's
  // warning sink.
  explicit TextReplacer(const EmojiDataProvider& emojiDataProvider);
  static TextReplacer empty() { return TextReplacer(); }
  // The file at `path` as the constructor reads it, parsed once for the process: every caller
  // gets the same immutable data until the file's size or modification time changes. A file
  // that gives nothing (unreadable, undecodable, empty) is not kept: the next call reads it,
  // and reports it, again.
  static TextReplacer sharedFromFile(const std::filesystem::path& path);
  // The emoji file packaged with the engine (the default-dictionary module defines it).
  static TextReplacer withDefaultEmojiDictionary();
  // Parses a file's text, as the constructor does (`source` names it in warnings).
  static TextReplacer fromText(std::string_view utf8, std::string_view source);

  std::vector<SearchResultItem> getSearchResult(std::u16string_view query, const std::vector<ReplacementTarget>& target,
                                                bool ignoreNonBaseEmoji) const;
  std::vector<ReplacementCandidate> getReplacementCandidate(std::u16string_view left, std::u16string_view center,
                                                            std::u16string_view right,
                                                            const std::vector<ReplacementTarget>& target) const;

  const std::unordered_map<std::u16string, std::vector<std::u16string>>& emojiSearchDict() const {
    return data_->emojiSearchDict;
  }
  const std::vector<EmojiGroup>& emojiGroups() const { return data_->emojiGroups; }
  const std::unordered_set<std::u16string>& nonBaseEmojis() const { return data_->nonBaseEmojis; }

 private:
  // Keys and members are held in NFC so canonically equivalent text finds them.
  struct Data {
    std::unordered_map<std::u16string, std::vector<std::u16string>> emojiSearchDict;
    std::vector<EmojiGroup> emojiGroups;
    std::unordered_set<std::u16string> nonBaseEmojis;
  };
  explicit TextReplacer(std::shared_ptr<const Data> data) : data_(std::move(data)) {}
  // The offers of the first group holding the character; none when no group holds it.
  std::optional<std::vector<ReplacementCandidate>> offersOf(std::u16string_view character) const;

  std::shared_ptr<const Data> data_;
};

}  // namespace kanakanji
