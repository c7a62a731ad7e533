/*
 * Keeps a count for each (reading, word) pair in memory and mirrors it to a JSON file when a path
 * was given. The constructor fills counts_ from the file; Remember, Clear and an applied merge
 * change it and then rewrite the whole file through Save. Get sorts on demand, so the maps
 * themselves stay in the order of first insertion, which decides ties. Nothing here takes a lock,
 * so callers must not use one object from several threads at once.
 */
#include "core/learning/TranslationHistory.h"

#include <algorithm>

#include "core/learning/StoreFile.h"
#include "core/support/JsonWriter.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {
constexpr std::string_view kReadWarning = "英訳の学習データを読めませんでした: ";
constexpr std::string_view kSaveWarning = "英訳の学習データを保存できませんでした: ";
}  // namespace

TranslationHistory::TranslationHistory(std::optional<std::filesystem::path> path, LoadMode mode)
    : path_(std::move(path)) {
  if (!path_) return;
  StoreFile::Load(*path_, kReadWarning, [&](const nlohmann::ordered_json& doc) {
    // Built aside and moved into counts_ only after the whole document was read, so a bad value
    // halfway through leaves no partial data.
    OrderedMap<OrderedMap<int32_t>> loaded;
    if (!doc.is_null()) {
      for (const auto& [reading, words] : StoreFile::Object(doc, "translations.json").items()) {
        if (words.is_null()) continue;
        OrderedMap<int32_t> inner;
        for (const auto& [word, n] : StoreFile::Object(words, reading).items())
          inner.Set(ToUtf16(word), StoreFile::Int32(n, word));
        loaded.Set(ToUtf16(reading), std::move(inner));
      }
    }
    counts_ = std::move(loaded);
  }, mode, &hold_);
}

std::vector<std::pair<std::u16string, int32_t>> TranslationHistory::Get(std::u16string_view reading) const {
  std::vector<std::pair<std::u16string, int32_t>> list;
  if (const auto* inner = counts_.Find(reading))
    inner->ForEach([&](const std::u16string& w, int32_t n) { list.emplace_back(w, n); });
  // The sort must be stable: equal counts keep their map order, so {mend 1, repair 3, fix 3}
  // becomes repair, fix, mend.
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return list;
}

void TranslationHistory::Remember(std::u16string_view reading, std::u16string_view word) {
  OrderedMap<int32_t>* inner = counts_.Find(reading);
  if (!inner) inner = &counts_.Set(reading, {});
  int32_t* n = inner->Find(word);
  if (!n) n = &inner->Set(word, 0);
  // Stops at the largest int32, since one more step would be signed overflow.
  if (*n < INT32_MAX) ++*n;
  Save();
}

// Takes the larger count instead of the sum, so merging the same data twice changes nothing the
// second time. With save false it only counts.
int TranslationHistory::MergeFrom(const TranslationHistory& other, bool save) {
  int count = 0;
  other.counts_.ForEach([&](const std::u16string& reading, const OrderedMap<int32_t>& theirs) {
    OrderedMap<int32_t>* mine = counts_.Find(reading);
    theirs.ForEach([&](const std::u16string& word, int32_t n) {
      if (mine) {
        const int32_t* have = mine->Find(word);
        if ((have ? *have : 0) >= n) return;
      }
      ++count;
      if (save) {
        // Created on the first word taken over, so a reading from which nothing is taken leaves no
        // empty entry.
        if (!mine) mine = &counts_.Set(reading, {});
        mine->Set(word, n);
      }
    });
  });
  if (save && count > 0) Save();
  return count;
}

void TranslationHistory::Clear() {
  counts_.Clear();
  Save();
}

std::string TranslationHistory::ToJson() const {
  // Written directly: a JSON tree with ordered keys would make the save quadratic.
  std::string out = "{";
  out.reserve(counts_.Size() * 64 + 2);
  counts_.ForEach([&](const std::u16string& reading, const OrderedMap<int32_t>& words) {
    if (out.size() > 1) out += ',';
    AppendJsonString(out, ToUtf8(reading));
    out += ":{";
    bool first = true;
    words.ForEach([&](const std::u16string& w, int32_t n) {
      if (!first) out += ',';
      first = false;
      AppendJsonString(out, ToUtf8(w));
      out += ':' + std::to_string(n);
    });
    out += '}';
  });
  out += '}';
  return out;
}

void TranslationHistory::Save() const {
  if (!path_) return;
  StoreFile::Save(*path_, ToJson(), kSaveWarning, &hold_);
}

}  // namespace vastrel
