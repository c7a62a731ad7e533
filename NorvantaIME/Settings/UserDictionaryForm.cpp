/*
 * Adding, deleting and importing words all end in the model's word list; the form itself holds
 * only the typed text, the selection and the current alert. A typed reading is trimmed and turned
 * into hiragana before its length is checked, and the fields are cleared only after the model took
 * the word. An import runs from startImport() through a preview to an alert, and answerAlert()
 * leads on to confirmImport() or to a second startImport() with a file. Whatever follows an
 * answered alert is posted to the main queue with a delay, so it needs that queue to appear at
 * all.
 */
#include "NorvantaIME/Settings/UserDictionaryForm.h"

#include <unicode/locid.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "ConverterUtils/Character.h"
#include "NorvantaIME/Settings/ReadingNormalization.h"
#include "NorvantaIME/Settings/SettingsBindings.h"
#include "NorvantaIME/Settings/SettingsModel.h"
#include "platform/Utf.h"
#include "platform/TaskQueue.h"

namespace norvanta {
namespace {

// The desktop's own romaji-to-hiragana transform, for what the reading table does not know.
std::optional<std::u16string> latinToHiragana(std::u16string_view text) {
  // Created once, on the first call. A failed creation is remembered as null as well, so it is not
  // tried again and each later call returns nothing.
  static const std::unique_ptr<icu::Transliterator> prototype = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createInstance("Latin-Hiragana", UTRANS_FORWARD, status));
    return U_SUCCESS(status) ? std::move(t) : nullptr;
  }();
  if (!prototype) return std::nullopt;
  // Each call converts with its own clone, so calls share no conversion state through the static
  // prototype.
  std::unique_ptr<icu::Transliterator> mine(prototype->clone());
  icu::UnicodeString s(reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()));
  mine->transliterate(s);
  // An empty result counts as no conversion, which makes storedReading() keep what was typed.
  if (s.isEmpty()) return std::nullopt;
  return std::u16string(reinterpret_cast<const char16_t*>(s.getBuffer()), static_cast<size_t>(s.length()));
}

std::u16string lowercased(std::u16string_view text) {
  icu::UnicodeString s(reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()));
  s.toLower(icu::Locale::getRoot());
  return std::u16string(reinterpret_cast<const char16_t*>(s.getBuffer()), static_cast<size_t>(s.length()));
}

bool breaksLine(std::u16string_view text) {
  // Looking at single UTF-16 units is enough for the tab and for breaks such as U+2028 and U+2029,
  // which take one unit each.
  return std::any_of(text.begin(), text.end(), [](char16_t c) { return c == u'\t' || isLineBreakScalar(c); });
}

// The add row's reading as it is stored: romaji and katakana become hiragana.
std::u16string storedReading(std::u16string_view typed) {
  std::u16string reading = trimmedOfBlanks(typed);
  // One ASCII character is enough to enter here. "  sushi " is trimmed, converted and becomes すし,
  // while テンプラ skips the block and is changed by the last line alone.
  if (containsASCII(reading)) {
    const std::u16string lower = lowercased(reading);
    // The reading table goes first and the ICU transform only gets what it rejects. When both
    // fail, reading still holds the trimmed text in its typed case, since only the copy was
    // lowercased.
    if (auto converted = romajiToHiragana(lower)) {
      reading = std::move(*converted);
    } else if (auto transformed = latinToHiragana(lower)) {
      reading = std::move(*transformed);
    }
  }
  return katakanaToHiragana(reading);
}

}  // namespace

std::string ImportAlert::title() const {
  switch (kind) {
    case Kind::confirm:
      if (preview.source == ImportSource::vastrel) return "Vastrel から引き継ぐ";
      return platform::utf16ToUtf8(displayName(preview.source)) + "から読み込む";
    case Kind::done: return "読み込みました";
    case Kind::failed: return "読み込めませんでした";
  }
  return "";
}

std::string ImportAlert::message() const {
  switch (kind) {
    case Kind::confirm: return platform::utf16ToUtf8(preview.message);
    case Kind::done: return result;
    case Kind::failed: return platform::utf16ToUtf8(failure.message);
  }
  return "";
}

std::vector<std::string> ImportAlert::buttons() const {
  switch (kind) {
    // answerAlert() goes by position: 0 starts the import, and 1 only closes the alert.
    case Kind::confirm: return {"追加する", "キャンセル"};
    case Kind::done: return {"OK"};
    case Kind::failed:
      // The file button takes position 0 and moves OK to 1, so answerAlert() has to look at
      // offerFile before it gives 0 a meaning.
      if (failure.offerFile) return {"ファイルから読み込む…", "OK"};
      return {"OK"};
  }
  return {"OK"};
}

UserDictionaryForm::UserDictionaryForm(SettingsModel& model, Services services)
    : model_(model), services_(std::move(services)) {}

std::string UserDictionaryForm::wordsHeader() const {
  return "登録した語 (" + std::to_string(model_.userWords->size()) + ")";
}

bool UserDictionaryForm::isAutoRegistered(const UserWordEntry& entry) const {
  // Reading and word must both match what the core reports; a row whose reading was changed in the
  // file loses its mark.
  return model_.autoWords->count(AutoWord{AutoWordKind::word, entry.reading, entry.word}) > 0;
}

bool UserDictionaryForm::canAdd() const {
  // Tests for blanks only. The length of the reading is known after conversion, so "ka" passes
  // here and addWord() then returns false.
  return !trimmedOfBlanks(newReading).empty() && !trimmedOfBlanks(newWord).empty();
}

bool UserDictionaryForm::addWord() {
  // A tab or a line break would split the file's line: the model refuses it with the page's
  // banner, and the fields keep the text so it can be corrected.
  if (breaksLine(trimmedOfBlanks(newReading)) || breaksLine(trimmedOfBlanks(newWord))) {
    return model_.addUserWord(newReading, newWord);
  }
  const std::u16string reading = storedReading(newReading);
  const std::u16string word = trimmedOfBlanks(newWord);
  // Counts the converted reading: "ka" has two letters but becomes か, one character, and is
  // refused. "sushi" becomes すし and passes with exactly two.
  if (kanakanji::characterCount(reading) < 2 || word.empty()) return false;
  // A refusal by the model returns before the fields are cleared, so the typed text survives.
  if (!model_.addUserWord(reading, word)) return false;
  model_.saveUserWords();
  newReading.clear();
  newWord.clear();
  return true;
}

void UserDictionaryForm::deleteSelectedWord() {
  if (!selection) return;
  // A reference into the model's list, so row has to be used up before the list is replaced below.
  const auto& words = model_.userWords.get();
  const auto row = std::find_if(words.begin(), words.end(), [&](const UserWordEntry& e) { return e.id == *selection; });
  if (row != words.end()) {
    // Asked for every row: the core forgets a word it registered and ignores any other.
    if (services_.forget) services_.forget(AutoWord{AutoWordKind::word, row->reading, row->word});
    // Takes over the core's list after the forgetting, so the word's mark and the second footer
    // note can go.
    model_.reloadAutoWords(false);
  }
  std::vector<UserWordEntry> kept = model_.userWords.get();
  const std::string id = *selection;
  // Matches by id and not by text, so of two equal rows only the selected one goes. An id that is
  // no longer in the list removes nothing, yet the list is still saved and the selection cleared.
  std::erase_if(kept, [&](const UserWordEntry& e) { return e.id == id; });
  model_.userWords = std::move(kept);
  selection.reset();
  model_.saveUserWords();
}

std::vector<std::string> UserDictionaryForm::wordsFooter() const {
  std::vector<std::string> notes = {
      "変換で最優先に使います。読みは 2 文字以上のひらがなで登録します (ローマ字で打つと、ひらがなに直して登録します)。変更は次に入力欄を切り替えたときから効きます。"};
  if (!model_.autoWords->empty()) {
    notes.push_back("「自動」はよく使う言葉として自動で登録した語です。削除すると、その語はもう自動では登録しません。");
  }
  return notes;
}

FormSection UserDictionaryForm::autoRegistrationSection() {
  FormSection section{"自動登録", std::nullopt, {}};
  // The callbacks stored in the section capture this pointer and not the form, so they depend on
  // the model's lifetime alone.
  SettingsModel* m = &model_;
  auto toggle = [&](const char* key, const char* detail, Setting<bool>& value) {
    const SettingBinding& binding = settingBinding(key);
    SettingToggle t;
    t.title = binding.label;
    t.detail = detail;
    t.value = &value;
    // Evaluated whenever the rendering asks, so a switch follows the model without a new section.
    // The binding is held by reference and has to outlive the section.
    t.enabled = [m, &binding] { return binding.isEnabled(*m); };
    section.items.push_back(std::move(t));
  };
  toggle("AutoUserDictionary",
         "同じ読みで同じ候補を何度も選んだ語 (2 日以上に分けて 3 回以上) を、聞かずにユーザー辞書に登録します。何度も英字 / かなに直した語は、英単語の「いつも英語にする語」「いつも日本語にする語」に入れます。1 日に 3 語までで、1 文字の読み・パスワードの欄・コードのアプリでは登録しません。この Mac の中だけで数え、どこにも送りません。",
         model_.autoUserDictionary);
  toggle("AutoUserDictionaryNotify",
         "登録した語をデスクトップの通知で知らせます (クリックするとこの画面を開きます)。通知が出ないときは、デスクトップの通知の設定で Norvanta を許可してください。",
         model_.autoUserDictionaryNotify);
  // Decided once while the section is built, unlike the enabled state; after learning is switched,
  // the section must be built again for the note to change.
  if (!model_.learningEnabled.get()) section.footer = "「変換」の「変換を学習する」が OFF の間は、自動では登録しません。";
  return section;
}

FormSection UserDictionaryForm::fileSection() {
  FormSection section{std::nullopt, "1 行に「読み<Tab>単語」の形式です。ほかの日本語入力から書き出した一覧を貼り付けることもできます。", {}};
  SettingsModel* m = &model_;
  ButtonRow row;
  row.buttons.push_back({"userdict.txt をエディターで開く…", FormButton::Role::normal, false,
                         [m] { m->openInEditor(m->userDictionaryPath()); }});
  // Reloading gives the rows new ids, so a selection made before it no longer finds its row.
  row.buttons.push_back({"読み直す", FormButton::Role::normal, false, [m] { m->load(); }});
  section.items.push_back(std::move(row));
  return section;
}

const char* UserDictionaryForm::importItem(ImportSource source) {
  switch (source) {
    case ImportSource::vastrel: return "Vastrel から引き継ぐ";
    case ImportSource::macOS: return "macOS ユーザ辞書 (テキスト置換)";
    case ImportSource::google: return "Google 日本語入力";
    case ImportSource::file: return "ファイルから読み込む…";
  }
  return "";
}

std::vector<std::string> UserDictionaryForm::importFooter() {
  return {"Vastrel からはユーザー辞書・単語の一覧・変換の学習・設定を、macOS のユーザ辞書・Google 日本語入力からは登録した単語を読み込みます。ファイルは Google 日本語入力 / Mozc・ATOK・Microsoft IME から書き出した一覧、macOS のユーザ辞書から書き出した .plist、「読み,単語」の CSV が使えます。今の登録は消さずに足し合わせます。",
          "macOS 標準の日本語入力と Google 日本語入力からは、ユーザー辞書 (登録した単語) だけを読み込めます。変換の学習履歴はそれぞれの日本語入力の中に外から読めない形で保存されているため、引き継げません。学習履歴まで引き継げるのは Vastrel からだけです。"};
}

void UserDictionaryForm::startImport(ImportSource source) {
  std::optional<std::filesystem::path> file;
  if (source == ImportSource::file) {
    if (services_.chooseFile) file = services_.chooseFile();
    // A cancelled panel, or no panel at all, ends here before the importer is asked, and
    // importAlert keeps its value.
    if (!file) return;
  }
  if (services_.import == nullptr) return;
  ImportPreviewResult result = services_.import->preview(source, file);
  ImportAlert alert;
  if (auto* failure = std::get_if<ImportFailure>(&result)) {
    alert.kind = ImportAlert::Kind::failed;
    alert.failure = std::move(*failure);
  } else {
    auto& preview = std::get<ImportPreview>(result);
    // With nothing new there is nothing to confirm: 0 new and 3 duplicates go straight to a result
    // alert that names the 3.
    if (preview.newCount < 1) {
      alert.kind = ImportAlert::Kind::done;
      // This source also brings learning and settings, so its own message is shown in place of a
      // sentence that counts words only.
      alert.result = source == ImportSource::vastrel
                         ? platform::utf16ToUtf8(preview.message)
                         : "追加できる語はありませんでした (0 件を追加、重複 " + std::to_string(preview.duplicates) +
                               " 件はスキップ)。";
    } else {
      alert.kind = ImportAlert::Kind::confirm;
      alert.preview = std::move(preview);
    }
  }
  importAlert = std::move(alert);
}

void UserDictionaryForm::answerAlert(size_t index) {
  if (!importAlert.get()) return;
  // A copy, because the next line empties importAlert while the answer still needs the kind and
  // the preview.
  const ImportAlert alert = *importAlert.get();
  importAlert = std::nullopt;
  const std::vector<std::string> buttons = alert.buttons();
  // An index beyond the buttons closes the alert and does nothing else.
  if (index >= buttons.size()) return;
  if (alert.kind == ImportAlert::Kind::confirm && index == 0) {
    confirmImport(alert.preview);
  } else if (alert.kind == ImportAlert::Kind::failed && alert.failure.offerFile && index == 0) {
    // After the alert has gone: the open panel is a window of its own.
    presentAfterDelay(std::nullopt, [this] { startImport(ImportSource::file); });
  }
}

void UserDictionaryForm::confirmImport(const ImportPreview& preview) {
  if (services_.import == nullptr) return;
  std::string message = platform::utf16ToUtf8(services_.import->performImport(preview));
  // Re-reads the words the import has stored. Without this the next saveUserWords() would write
  // the old list, which lacks the imported words.
  model_.userWords = model_.loadUserWords();
  ImportAlert done;
  done.kind = ImportAlert::Kind::done;
  done.result = std::move(message);
  presentAfterDelay(std::move(done), {});
}

void UserDictionaryForm::presentAfterDelay(std::optional<ImportAlert> alert, std::function<void()> then) {
  // Without a queue neither the alert nor the follow-up action happens.
  if (services_.mainQueue == nullptr) return;
  // The form lives as long as the settings window, which the process never destroys.
  services_.mainQueue->postAfter(kFollowUpDelay, [this, alert = std::move(alert), then = std::move(then)] {
    // The lambda is not mutable, so its captures are const and the alert is copied out. Callers
    // pass either an alert or an action, never both.
    if (alert) importAlert = *alert;
    if (then) then();
  });
}

}  // namespace norvanta
