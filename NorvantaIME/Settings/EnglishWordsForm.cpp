/*
 * Connects the detection-level picker and the word-list editor to the settings model, which holds
 * both the level and the texts. The form's own state is just which of the two lists is being
 * edited; reading, typing, saving and opening all follow it. Choosing a level or typing changes
 * the model's values, and a list is written only when saveList is called. The remaining functions
 * supply the fixed texts.
 */
#include "NorvantaIME/Settings/EnglishWordsForm.h"

#include "NorvantaIME/Settings/SettingsModel.h"

namespace norvanta {

const char* EnglishWordsForm::segmentTitle(DetectionLevelSetting level) {
  switch (level) {
    case DetectionLevelSetting::aggressive: return "積極的";
    case DetectionLevelSetting::balanced: return "標準";
    case DetectionLevelSetting::conservative: return "慎重";
    case DetectionLevelSetting::manual: return "手動 (提案のみ)";
  }
  // Reached only by a value outside the enumeration; an empty string keeps callers from receiving
  // null.
  return "";
}

const char* EnglishWordsForm::levelNote(DetectionLevelSetting level) {
  switch (level) {
    case DetectionLevelSetting::aggressive: return "英語らしければすぐ英字にします。";
    case DetectionLevelSetting::balanced: return "短い語 (no, to など) は前後が英語のときだけ英字にします。";
    case DetectionLevelSetting::conservative: return "確信度が高いときだけ英字にします。";
    case DetectionLevelSetting::manual: return "自動では切り替えず、提案だけ出します (変換中に Tab で英字に)。";
  }
  return "";
}

const char* EnglishWordsForm::listTitle(Kind kind) {
  return kind == Kind::english ? "いつも英語にする語" : "いつも日本語にする語";
}

// The picker's index is the position in kAllDetectionLevels, so the segments must be shown in that
// order. A level that is not in the array selects the first segment.
int EnglishWordsForm::selectedLevel() const {
  for (size_t i = 0; i < kAllDetectionLevels.size(); ++i) {
    if (kAllDetectionLevels[i] == model_.detectionLevel.get()) return static_cast<int>(i);
  }
  return 0;
}

void EnglishWordsForm::selectLevel(int index) {
  // An index such as -1, for no selection, is ignored and leaves the stored level as it was.
  if (index < 0 || index >= static_cast<int>(kAllDetectionLevels.size())) return;
  model_.detectionLevel = kAllDetectionLevels[static_cast<size_t>(index)];
}

const char* EnglishWordsForm::detectionNote() const { return levelNote(model_.detectionLevel.get()); }

// The text belongs to the model and is not copied here, so a caller that needs it beyond the next
// setText should take a copy.
const std::u16string& EnglishWordsForm::text() const {
  return editing == Kind::english ? model_.englishWords.get() : model_.japaneseWords.get();
}

void EnglishWordsForm::setText(std::u16string text) {
  if (editing == Kind::english) {
    model_.englishWords = std::move(text);
  } else {
    model_.japaneseWords = std::move(text);
  }
}

std::vector<std::string> EnglishWordsForm::listFooter() const {
  return {editing == Kind::english
              ? "ローマ字としても読めてしまう英単語 (game, sake など) をここに足すと英字のままにします。空白か改行で区切り、# 以降はコメントです。英小文字だけの語が使えます。"
              : "英単語と間違えやすいローマ字の語をここに足すと日本語にします。空白か改行で区切り、# 以降はコメントです。英小文字だけの語が使えます。",
          "一覧の変更は、次に入力欄を切り替えたときから効きます。「# 自動で登録」と付いた行は、何度も英字 / かなに直した語を自動で足したものです (ユーザー辞書の「自動登録」)。行ごと消して保存すると、もう自動では足しません。"};
}

bool EnglishWordsForm::saveList() {
  // Saves the list on show and leaves unsaved typing in the other one unwritten.
  return editing == Kind::japanese ? model_.saveJapaneseWords() : model_.saveEnglishWords();
}

std::filesystem::path EnglishWordsForm::listPath() const {
  return editing == Kind::english ? model_.englishListPath() : model_.japaneseListPath();
}

void EnglishWordsForm::openListInEditor() { model_.openInEditor(listPath()); }

}  // namespace norvanta
