/*
 * Update turns the composition into a key and rebuilds the list when that key differs, while Step
 * computes the index Tab moves to and SelectedFor reads the choice back.
 */
#include "core/session/PredictionList.h"

#include <algorithm>

#include "core/support/Utf.h"

namespace vastrel {
namespace {

bool HiraganaOnly(std::u16string_view text) {
  // The empty check is needed because all_of returns true for empty text.
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char16_t c) { return (c >= 0x3041 && c <= 0x3096) || c == 0x30FC; });
}

}  // namespace

std::u16string PredictionList::KeyOf(std::u16string_view raw, std::u16string_view modeName) {
  std::u16string key(raw);
  key += u'\u0001';
  key += modeName;
  return key;
}

int32_t PredictionList::Step(int32_t index, int32_t step, int32_t count) {
  const int32_t slots = count + 1;
  // Adding count + 2 shifts -1 to slot 0 and keeps small backward steps positive. With three
  // predictions, index 2 plus 1 gives 8 % 4 = 0, so -1.
  return ((index + step + count + 2) % slots + slots) % slots - 1;
}

void PredictionList::Update(const Request& request, bool blocked) {
  const std::u16string key = KeyOf(request.Raw, request.ModeName);
  if (key == _predictionKey && !blocked) return;
  // A real key contains U+0001 and is never empty, so the first unblocked refresh after a block
  // rebuilds.
  _predictionKey = blocked ? std::u16string() : key;
  _predictionIndex = -1;
  _predictions.clear();
  if (blocked || !request.Available) return;
  if (request.AlphanumericAtEnd) {
    if (request.PredictEnglish && IsAsciiLetterWord(request.Raw)) _predictions = request.PredictEnglish(request.Raw);
    return;
  }
  if (request.PredictJapanese && HiraganaOnly(request.Kana)) _predictions = request.PredictJapanese(request.Kana);
  if (request.PredictEnglish && request.Raw.size() >= 4 && IsAsciiLetterWord(request.Raw)) {
    for (auto& word : request.PredictEnglish(request.Raw)) {
      // The limit stops only English additions: three Japanese predictions leave room for two
      // words.
      if (_predictions.size() >= MixedLimit) break;
      if (std::find(_predictions.begin(), _predictions.end(), word) == _predictions.end())
        _predictions.push_back(std::move(word));
    }
  }
}

void PredictionList::Clear() {
  _predictions.clear();
  _predictionKey.clear();
  _predictionIndex = -1;
}

const std::u16string* PredictionList::SelectedFor(std::u16string_view key) const {
  // Select stores any index, so the range is checked here.
  if (_predictionIndex < 0 || static_cast<size_t>(_predictionIndex) >= _predictions.size()) return nullptr;
  if (_predictionKey != key) return nullptr;
  return &_predictions[_predictionIndex];
}

}  // namespace vastrel
