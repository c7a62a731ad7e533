/*
 * Builds a table from lower-case words to their preferred spelling. Load passes the packaged text
 * to AddText before the user's, and the first spelling wins, so a user file can add words but not
 * respell packaged ones. Canonical expects a key that is already lower-case.
 */
#include "core/composition/ProperNouns.h"

#include "core/composition/DictionarySource.h"
#include "core/session/Log.h"
#include "core/support/Unicode.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

bool IsSeparator(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u','; }

}  // namespace

ProperNouns ProperNouns::Load(const std::optional<std::filesystem::path>& userDirectory) {
  ProperNouns nouns;
  nouns.AddText(DictionarySource::ReadEmbedded("propernouns.txt"));
  if (!userDirectory) return nouns;
  try {
    if (auto text = DictionarySource::ReadUserFile(*userDirectory / "propernouns.txt")) nouns.AddText(*text);
  } catch (const std::exception& e) {
    Log::Warn(std::string("ユーザーの固有名詞辞書を読めませんでした: ") + e.what());
  }
  return nouns;
}

void ProperNouns::AddText(std::u16string_view text) {
  ForEachLine(text, [&](std::u16string_view line) {
    if (auto hash = line.find(u'#'); hash != std::u16string_view::npos) line = line.substr(0, hash);
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && IsSeparator(line[i])) ++i;
      size_t j = i;
      // Judges the whole token: "Wi-Fi" is dropped, not cut into "Wi" and "Fi".
      bool entry = true;
      while (j < line.size() && !IsSeparator(line[j])) {
        entry = entry && (IsAsciiLetter(line[j]) || IsAsciiDigit(line[j]));
        ++j;
      }
      if (j > i && entry) {
        std::u16string_view piece = line.substr(i, j - i);
        std::u16string key = AsciiLower(piece);
        // `.second` tells whether the key was new, so "GITHUB" after "GitHub" changes neither the
        // spelling nor the order list.
        if (canonical_.Emplace(key, std::u16string(piece)).second) lowercase_.push_back(key);
        words_.Add(key);
      }
      i = j;
    }
  });
}

std::optional<std::u16string> ProperNouns::Canonical(std::u16string_view lower) const {
  if (const std::u16string* canonical = canonical_.Find(lower)) return *canonical;
  return std::nullopt;
}

}  // namespace vastrel
