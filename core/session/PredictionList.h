// The predictions offered for the current composition and which one Tab has selected.
// The list is rebuilt only when the composition's key changes, so Tab can step through it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vastrel {

class PredictionList final {
 public:
  using Source = std::function<std::vector<std::u16string>(std::u16string_view)>;
  static constexpr size_t MixedLimit = 5;

  // What a refresh needs to know about the composition.
  struct Request {
    std::u16string_view Raw;      // the raw letters
    std::u16string_view ModeName;  // the display mode's name
    std::u16string_view Kana;     // the text's kana for the unfinished text
    bool AlphanumericAtEnd = false;
    // A predictor is configured, the option shows predictions and the mode is automatic.
    bool Available = false;
    Source PredictEnglish;
    Source PredictJapanese;
  };

  // Raw letters, U+0001, the display mode's name.
  static std::u16string KeyOf(std::u16string_view raw, std::u16string_view modeName);
  // Tab's step through "no selection" and the predictions, wrapping at both ends.
  static int32_t Step(int32_t index, int32_t step, int32_t count);

  // Refreshes for the composition; a blocked refresh (a suggestion or completion is
  // showing) empties the list.
  void Update(const Request& request, bool blocked);
  void Clear();

  const std::vector<std::u16string>& Predictions() const { return _predictions; }
  const std::u16string& Key() const { return _predictionKey; }
  int32_t Index() const { return _predictionIndex; }
  void Select(int32_t index) { _predictionIndex = index; }
  // The selected prediction when it belongs to the composition with this key.
  const std::u16string* SelectedFor(std::u16string_view key) const;

 private:
  std::vector<std::u16string> _predictions;
  std::u16string _predictionKey;
  int32_t _predictionIndex = -1;
};

}  // namespace vastrel
