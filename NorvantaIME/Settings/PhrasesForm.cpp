/*
 * Edits one phrase at a time over the settings model's list and describes the Tab switches for the
 * window to draw. The selection and the two text fields are the form's only editing state; the
 * checks, the button title and the save all work from them and from the model's current entries. A
 * change copies the list, edits the copy, hands it back to the model, asks the model to save and
 * then clears the fields. Entries are found by id when they come from the selection and by reading
 * when they come from the typed name.
 */
#include "NorvantaIME/Settings/PhrasesForm.h"

#include <algorithm>

#include "NorvantaIME/Settings/ReadingNormalization.h"
#include "NorvantaIME/Settings/SettingsModel.h"

namespace norvanta {
namespace {

// Line breaks go too, unlike in trimmedOfBlanks, so a reading pasted as "\nyoro\n" still counts as
// "yoro".
bool isTrimmedAway(char16_t c) { return isBlankScalar(c) || isLineBreakScalar(c); }

}  // namespace

PhrasesForm::PhrasesForm(SettingsModel& model, std::vector<BuiltIn> builtIns)
    : model_(model), builtIns_(std::move(builtIns)) {}

FormSection PhrasesForm::tabSection() {
  FormSection section{"Tab で入れる",
                      "案内が出ていないときの Tab は今までどおりです。コードエディター・ターミナルでは出しません (Tab はアプリの補完に使います)。",
                      {}};
  // The condition below captures the model and not the form. The toggles also point at the model's
  // settings, so the model must outlive the section.
  SettingsModel* m = &model_;
  section.items.push_back(SettingToggle{
      "Tab で定型文",
      "打っている読みが定型文の読みと同じなら (yoro・otukare・osewa)、キャレットの下に「Tab → よろしくお願いいたします。」と出し、Tab でその文を入れます。Space の変換は今までどおりです。",
      &model_.tabPhrases, {}});
  section.items.push_back(SettingToggle{
      "既定の定型文も使う",
      "下の「既定の定型文」(よろ → よろしくお願いいたします。など) も使います。OFF なら登録した定型文だけです。",
      &model_.tabBuiltInPhrases, [m] { return m->tabPhrases.get(); }});
  section.items.push_back(SettingToggle{
      "Tab で日付・時刻・計算",
      "kyou・asita・kinou で日付 (2026/10/12)、ima で時刻 (08:35)、100*1.1 のような式で答え (110) を Tab で入れます。続けて Tab を押すと別の形 (10月12日(月)・2026-10-12)、Enter で確定、Esc で打った文字に戻ります。",
      &model_.tabDateTimeAndCalculation, {}});
  return section;
}

std::string PhrasesForm::phrasesHeader() const {
  return "登録した定型文 (" + std::to_string(model_.phrases->size()) + ")";
}

const char* PhrasesForm::phrasesFooter() {
  return "読みはローマ字で登録します (syouti と登録すると shouchi と打っても合います)。既定の定型文と同じ読みなら、登録した方を入れます。打った文字はどこにも保存しません。定型文はこの Mac の snippets.json に保存し、Vastrel (Windows) の定型文と同じ形です。";
}

std::string PhrasesForm::builtInsTitle() const { return "既定の定型文 (" + std::to_string(builtIns_.size()) + ")"; }

std::u16string PhrasesForm::oneLine(std::u16string_view text) {
  std::u16string out;
  for (char16_t c : text) {
    if (c == u'\n') {
      // Only the line feed is replaced; a carriage return passes through as it is.
      out += u" \u23CE ";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::u16string PhrasesForm::trimmedName() const {
  size_t begin = 0, end = name.size();
  while (begin < end && isTrimmedAway(name[begin])) ++begin;
  while (end > begin && isTrimmedAway(name[end - 1])) --end;
  return name.substr(begin, end - begin);
}

// An empty name is not invalid: the note stays hidden before anything is typed, while
// canAddOrUpdate still refuses it.
bool PhrasesForm::nameIsInvalid() const {
  const std::u16string n = trimmedName();
  return !n.empty() && !isValidPhraseName(n);
}

bool PhrasesForm::canAddOrUpdate() const {
  const std::u16string n = trimmedName();
  return !n.empty() && isValidPhraseName(n) && !text.empty();
}

// A selection counts as an update even when its id is no longer in the list. Without one, the
// trimmed name must equal an existing reading exactly.
bool PhrasesForm::addOrUpdateIsUpdate() const {
  if (selection) return true;
  const std::u16string n = trimmedName();
  return std::any_of(model_.phrases->begin(), model_.phrases->end(), [&](const PhraseEntry& e) { return e.name == n; });
}

bool PhrasesForm::addOrUpdate() {
  const std::u16string n = trimmedName();
  // Runs before canAddOrUpdate, which would refuse the same name without setting the banner.
  // Trimming has taken the outer breaks and tabs, so one found here lies inside the name.
  if (std::any_of(n.begin(), n.end(), [](char16_t c) { return c == u'\t' || isLineBreakScalar(c); })) {
    // A pasted name with a line inside: say why nothing happens, besides the invalid-name note.
    model_.errorMessage = std::string(kLineBreakInName);
    return false;
  }
  if (!canAddOrUpdate()) return false;
  std::vector<PhraseEntry> entries = model_.phrases.get();
  if (selection) std::erase_if(entries, [&](const PhraseEntry& e) { return e.id == *selection; });
  // The second removal keeps readings unique. With aa, bb and cc, selecting aa and renaming it to
  // cc removes both aa and cc, then adds one cc with the text from the form.
  std::erase_if(entries, [&](const PhraseEntry& e) { return e.name == n; });
  PhraseEntry entry;
  entry.name = n;
  entry.text = text;
  entries.push_back(std::move(entry));
  // The list must be in the model before savePhrases, which takes no entries of its own. The
  // fields are cleared last, since the new entry is built from them.
  model_.phrases = std::move(entries);
  model_.savePhrases();
  clear();
  return true;
}

void PhrasesForm::deleteSelected() {
  if (!selection) return;
  std::vector<PhraseEntry> entries = model_.phrases.get();
  // With a stale id this removes nothing, yet the save and the clearing below still happen.
  std::erase_if(entries, [&](const PhraseEntry& e) { return e.id == *selection; });
  model_.phrases = std::move(entries);
  model_.savePhrases();
  clear();
}

void PhrasesForm::clear() {
  selection.reset();
  name.clear();
  text.clear();
}

void PhrasesForm::openInEditor() { model_.openInEditor(model_.phrasesPath()); }

void PhrasesForm::select(std::optional<std::string> id) {
  selection = std::move(id);
  // Losing the selection leaves the fields alone, so typed text is not lost. An id that matches no
  // row also leaves them alone, but the selection stays set.
  if (!selection) return;
  for (const PhraseEntry& e : model_.phrases.get()) {
    if (e.id == *selection) {
      name = e.name;
      text = e.text;
      return;
    }
  }
}

}  // namespace norvanta
