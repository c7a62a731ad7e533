/*
 * Turns the tallies of an import into a yes-or-no answer, a JSON document and a one-line text
 * form. RunOnce stores the JSON as its marker file, so the member names are part of a file format.
 */
#include "core/learning/VastrelImportResult.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include "core/support/JsonWriter.h"
#include "core/support/Utf.h"

namespace vastrel {

bool VastrelImportResult::Any() const {
  // The cast on the first term makes the whole sum 64-bit; eight int32 counts could overflow in 32
  // bits. UserWordsDuplicate is left out because duplicates add nothing to the target.
  const int64_t sum = static_cast<int64_t>(UserWords) + EnglishWords + JapaneseWords + Conversions + Translations +
                      Languages + ModelPrefixes + ConfigKeys;
  return sum > 0;
}

std::string VastrelImportResult::ToJson() const {
  // ordered_json keeps insertion order, so the order of these assignments is the order in the
  // output.
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["found"] = Found;
  j["source"] = ToUtf8(Source);
  j["userWords"] = UserWords;
  j["userWordsDuplicate"] = UserWordsDuplicate;
  j["englishWords"] = EnglishWords;
  j["japaneseWords"] = JapaneseWords;
  j["conversions"] = Conversions;
  j["translations"] = Translations;
  j["languages"] = Languages;
  j["modelPrefixes"] = ModelPrefixes;
  j["configKeys"] = ConfigKeys;
  return WriteJson(j, false);
}

std::string VastrelImportResult::ToString() const {
  auto b = [](bool v) { return v ? "True" : "False"; };
  return fmt::format(
      "VastrelImportResult {{ Found = {}, Source = {}, UserWords = {}, UserWordsDuplicate = {}, EnglishWords = {}, "
      "JapaneseWords = {}, Conversions = {}, Translations = {}, Languages = {}, ModelPrefixes = {}, ConfigKeys = {}, "
      "Any = {} }}",
      b(Found), ToUtf8(Source), UserWords, UserWordsDuplicate, EnglishWords, JapaneseWords, Conversions, Translations,
      Languages, ModelPrefixes, ConfigKeys, b(Any()));
}

}  // namespace vastrel
