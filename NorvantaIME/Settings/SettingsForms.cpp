/*
 * Lays out the two tabs as lists of rows over a settings model. Rows carry pointers to the model's
 * settings and closures that ask the model when called, so they follow later changes without being
 * rebuilt, and they must not outlive the model. Switch titles and the picker's label are looked up
 * in the bindings table, while the explanations are written here. Resetting the learning takes two
 * steps: the button raises a flag, and answerReset() acts on the answer.
 */
#include "NorvantaIME/Settings/SettingsForms.h"

#include <initializer_list>

#include "NorvantaIME/Settings/SettingsBindings.h"
#include "NorvantaIME/Settings/SettingsModel.h"

namespace norvanta {

namespace {

// One switch of a form: the config.json key whose binding holds its title, its detail text and the
// setting it is bound to.
struct ToggleRow {
  // Must be a key of the bindings table; settingBinding() throws for others.
  const char* key;
  // Null leaves the switch without an explanation.
  const char* detail;
  // Given separately from the key, which supplies only the title, so the two have to name the same
  // setting.
  Setting<bool> SettingsModel::*value;
};

// The switches of `rows`, in order; the last one is enabled only while `lastEnabled` says so.
void addToggles(FormSection& section, SettingsModel& model, std::initializer_list<ToggleRow> rows,
                std::function<bool()> lastEnabled = {}) {
  size_t index = 0;
  for (const ToggleRow& row : rows) {
    SettingToggle t;
    t.title = settingBinding(row.key).label;
    if (row.detail != nullptr) t.detail = row.detail;
    t.value = &(model.*row.value);
    // The index is raised before the comparison, so it equals the size on the last row only: with
    // two rows, the second gets the rule. An empty rule leaves that row always enabled.
    if (++index == rows.size()) t.enabled = lastEnabled;
    section.items.push_back(std::move(t));
  }
}

}  // namespace

const char* FlipKeyPicker::title(FlipKey key) {
  switch (key) {
    case FlipKey::controlSemicolon: return "Control + ;";
    case FlipKey::controlQuote: return "Control + ' (JIS は :)";
    case FlipKey::controlShiftSpace: return "Control + Shift + Space";
  }
  // Reached only by a value outside the enumerators. Without a default label, compilers can warn
  // when a new key lacks a title.
  return "";
}

int FlipKeyPicker::selectedIndex() const {
  for (size_t i = 0; i < kAllFlipKeys.size(); ++i) {
    if (kAllFlipKeys[i] == value->get()) return static_cast<int>(i);
  }
  // A value missing from the list shows as the first choice.
  return 0;
}

void FlipKeyPicker::select(int index) const {
  // The range is checked before the cast, because -1 would become a huge index. A disabled picker
  // ignores the choice, whereas SettingToggle::setOn() makes no such check.
  if (index < 0 || index >= static_cast<int>(kAllFlipKeys.size()) || !isEnabled()) return;
  *value = kAllFlipKeys[static_cast<size_t>(index)];
}

std::optional<std::string> errorBannerText(const SettingsModel& model) { return model.errorMessage.get(); }

std::vector<FormSection> generalSettingsSections(SettingsModel& model) {
  // The closures below copy this pointer and run after the function has returned.
  SettingsModel* m = &model;
  std::vector<FormSection> sections;

  FormSection input{"入力", std::nullopt, {}};
  addToggles(input, model, {
      {"Enabled",
       "OFF にすると、キーをすべてそのままアプリに渡します (入力メニューから Norvanta を外さずに一時停止できます)。",
       &SettingsModel::enabled},
      {"LiveConversion", "Space を押さなくても、打ったそばから漢字に変換して表示します。", &SettingsModel::liveConversion},
      {"SpaceAroundEnglish",
       "確定するとき、日本語と英単語の間に半角スペースを入れます (今日はGitHubにpushした → 今日は GitHub に push した)。",
       &SettingsModel::spaceAroundEnglish},
      {"SigilWordsDirect",
       "行の先頭か空白の直後に打った /compact・$skill・@ファイル名 は、変換せずに 1 文字ずつそのままアプリに渡します (Claude Code・Codex などの補完が出ます)。空白を打つと普通の入力に戻ります。OFF にすると /compactして のように変換ボックスで判定します。",
       &SettingsModel::sigilWordsDirect},
  });
  sections.push_back(std::move(input));

  FormSection flip{"反転", std::nullopt, {}};
  addToggles(flip, model, {
      {"FlipLanguage",
       "英語のつもりが日本語になった (define → でふぃね)・日本語のつもりが英語になったときに下のキーを押すと、最後の語の英語と日本語を入れ替えます。確定した直後なら、その語を変換ボックスに戻して入れ替えます (Enter で確定)。入れ替えた語は覚えて、次からはその通りに判定します。",
       &SettingsModel::flipLanguage},
  });
  FlipKeyPicker picker;
  picker.label = settingBinding("FlipKey").label;
  picker.value = &model.flipKey;
  // Evaluated whenever isEnabled() is called, so flipping the switch above takes effect on a
  // picker already built.
  picker.enabled = [m] { return m->flipLanguage.get(); };
  flip.items.push_back(std::move(picker));
  sections.push_back(std::move(flip));

  FormSection diagnosis{"診断", std::nullopt, {}};
  // The rule passed at the end goes to the last row, so LogTypedText has to stay last.
  addToggles(diagnosis, model, {
      {"FileLog", "データフォルダの vastrel.log に動作の記録を書きます (うまく動かないときの調査用)。",
       &SettingsModel::fileLog},
      {"LogTypedText", "確定した文字列や読みもログに残します。調べ終わったら OFF にしてください。",
       &SettingsModel::logTypedText},
  }, [m] { return m->fileLog.get(); });
  sections.push_back(std::move(diagnosis));

  FormSection files{std::nullopt, "設定は変えるとすぐ保存され、開いている入力欄にもそのまま効きます。", {}};
  ButtonRow buttons;
  // The boolean is `trailing`; only the defaults button below sets it.
  buttons.buttons.push_back({"データフォルダを開く", FormButton::Role::normal, false, [m] { m->openDataFolder(); }});
  buttons.buttons.push_back({"config.json を編集…", FormButton::Role::normal, false,
                             [m] { m->openInEditor(m->configPath()); }});
  // At once, without asking: the defaults are one click away from any state.
  buttons.buttons.push_back({"既定に戻す", FormButton::Role::normal, true, [m] { m->resetToDefaults(); }});
  files.items.push_back(std::move(buttons));
  sections.push_back(std::move(files));
  return sections;
}

ConversionSettingsForm::ConversionSettingsForm(SettingsModel& model, std::function<void()> resetLearning)
    : model_(model), resetLearning_(std::move(resetLearning)) {}

std::vector<FormSection> ConversionSettingsForm::sections() {
  SettingsModel* m = &model_;
  std::vector<FormSection> sections;

  FormSection conversion{"変換", std::nullopt, {}};
  // AutoCorrectAfterCommit has to stay last, since it receives the rule about the detection level.
  addToggles(conversion, model_, {
      {"CorrectTypos",
       "Space・Enter で変換・確定するとき、ローマ字の押し間違い (onegaishimsu → お願いします) や英語のよくある綴り間違い (teh → the) を直します。",
       &SettingsModel::correctTypos},
      {"AutoCorrectAfterCommit",
       "英語とも日本語とも読める語 (i, sushi など) を確定した後、次の語で英語か日本語かがはっきりしたら確定し直します (i → 胃 の後に want と打つと I want)。",
       &SettingsModel::autoCorrectAfterCommit},
  }, [m] { return m->detectionLevel.get() != DetectionLevelSetting::manual; });
  sections.push_back(std::move(conversion));

  FormSection candidates{"候補", std::nullopt, {}};
  addToggles(candidates, model_, {
      {"TranslationCandidates", "変換候補の後ろに英訳も出します (複雑な → complex, complicated)。",
       &SettingsModel::translationCandidates},
      {"ShowCandidateMeanings",
       "同じ候補で少し止まると、その語の意味を候補の横に出します。同音異義語を選ぶときの手がかりに。",
       &SettingsModel::showCandidateMeanings},
  });
  sections.push_back(std::move(candidates));

  FormSection learning{"学習", std::nullopt, {}};
  addToggles(learning, model_, {
      {"LearningEnabled",
       "Space で変換して選んだ候補を覚えて、次から同じ読みで先に出します (つとめる で 勤める を選ぶと、次からは 勤める が先に)。英字に直した語も覚えます。覚えた内容はこの Mac のデータフォルダにだけ保存し、どこにも送りません。パスワードの欄では覚えません。",
       &SettingsModel::learningEnabled},
  });
  ButtonRow reset;
  // Only raises the flag; nothing is forgotten yet. The closure holds `this`, so the sections must
  // not outlive the form.
  reset.buttons.push_back({"学習をリセット…", FormButton::Role::destructive, true, [this] { confirmReset_ = true; }});
  learning.items.push_back(std::move(reset));
  sections.push_back(std::move(learning));
  return sections;
}

void ConversionSettingsForm::answerReset(bool reset) {
  // Only an answer to a confirmation that is showing counts: a stray second answer resets nothing.
  if (!confirmReset_) return;
  // Cleared before the callback runs, so a callback that leads back here finds no confirmation
  // showing and resets nothing twice.
  confirmReset_ = false;
  // An empty callback is allowed and skipped.
  if (reset && resetLearning_) resetLearning_();
}

}  // namespace norvanta
