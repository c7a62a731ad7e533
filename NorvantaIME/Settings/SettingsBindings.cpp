/*
 * Builds the table that ties controls to model settings and looks rows up by config.json key. Each
 * row's functions receive the model as an argument, so the table holds no model and can serve
 * several. A change assigns to the model's setting, and from there the setting's own store step
 * takes the value to the file. The table is built on first use and then stays unchanged.
 */
#include "NorvantaIME/Settings/SettingsBindings.h"

#include <stdexcept>
#include <string>

#include "NorvantaIME/Settings/SettingsModel.h"

namespace norvanta {
namespace {

// Captures a pointer to the member, not to a setting, so the same row works on whichever model is
// passed in.
SettingBinding boolBinding(const char* tab, const char* section, const char* label, const char* key,
                           Setting<bool> SettingsModel::*property,
                           std::function<bool(const SettingsModel&)> enabled = {}) {
  return {tab, section, label, key,
          [property](const SettingsModel& m) { return nlohmann::json((m.*property).get()); },
          [property](SettingsModel& m) { m.*property = !(m.*property).get(); }, std::move(enabled)};
}

template <typename T, size_t N>
T nextOf(const std::array<T, N>& all, T current) {
  for (size_t i = 0; i < N; ++i) {
    // Wraps at the end: of three choices, index 2 leads to (2 + 1) % 3 = 0.
    if (all[i] == current) return all[(i + 1) % N];
  }
  // A value that is not in the list moves to the first choice; this needs N to be at least 1.
  return all[0];
}

std::vector<SettingBinding> makeBindings() {
  using M = SettingsModel;
  std::vector<SettingBinding> b;
  b.push_back(boolBinding("一般", "入力", "Norvanta を有効にする", "Enabled", &M::enabled));
  b.push_back(boolBinding("一般", "入力", "ライブ変換", "LiveConversion", &M::liveConversion));
  b.push_back(boolBinding("一般", "入力", "英単語の前後に半角スペース", "SpaceAroundEnglish", &M::spaceAroundEnglish));
  b.push_back(boolBinding("一般", "入力", "/ $ @ で始まる語はそのまま入力", "SigilWordsDirect", &M::sigilWordsDirect));
  b.push_back(boolBinding("一般", "反転", "誤判定をその場で反転", "FlipLanguage", &M::flipLanguage));
  // Pickers are written out by hand because their stored form is the choice's name as text, not a
  // boolean.
  b.push_back({"一般", "反転", "反転キー", "FlipKey",
               [](const M& m) { return nlohmann::json(std::string(rawValue(m.flipKey.get()))); },
               [](M& m) { m.flipKey = nextOf(kAllFlipKeys, m.flipKey.get()); },
               [](const M& m) { return m.flipLanguage.get(); }});
  b.push_back(boolBinding("一般", "診断", "ファイルにログを書く", "FileLog", &M::fileLog));
  b.push_back(boolBinding("一般", "診断", "ログに入力した文字を残す", "LogTypedText", &M::logTypedText,
                          [](const M& m) { return m.fileLog.get(); }));
  b.push_back(boolBinding("変換", "変換", "打ち間違いを直す", "CorrectTypos", &M::correctTypos));
  b.push_back(boolBinding("変換", "変換", "確定後も文脈に合わせて直す", "AutoCorrectAfterCommit", &M::autoCorrectAfterCommit,
                          [](const M& m) { return m.detectionLevel.get() != DetectionLevelSetting::manual; }));
  b.push_back(boolBinding("変換", "候補", "英訳の候補", "TranslationCandidates", &M::translationCandidates));
  b.push_back(boolBinding("変換", "候補", "候補の意味を表示", "ShowCandidateMeanings", &M::showCandidateMeanings));
  b.push_back(boolBinding("変換", "学習", "変換を学習する", "LearningEnabled", &M::learningEnabled));
  b.push_back({"英単語", "英語と日本語の自動判定", "判定の強さ", "DetectionLevel",
               [](const M& m) { return nlohmann::json(std::string(rawValue(m.detectionLevel.get()))); },
               [](M& m) { m.detectionLevel = nextOf(kAllDetectionLevels, m.detectionLevel.get()); }, {}});
  b.push_back(boolBinding("ユーザー辞書", "自動登録", "よく使う言葉を自動でユーザー辞書に登録する", "AutoUserDictionary",
                          &M::autoUserDictionary, [](const M& m) { return m.learningEnabled.get(); }));
  // Both settings are tested because turning learning off only disables the automatic registration
  // switch and leaves its value on.
  b.push_back(boolBinding("ユーザー辞書", "自動登録", "登録したら通知する", "AutoUserDictionaryNotify",
                          &M::autoUserDictionaryNotify,
                          [](const M& m) { return m.learningEnabled.get() && m.autoUserDictionary.get(); }));
  return b;
}

}  // namespace

const std::vector<SettingBinding>& settingBindings() {
  // A local static is initialized once, even with several threads, so references to the table and
  // its rows stay valid.
  static const std::vector<SettingBinding> bindings = makeBindings();
  return bindings;
}

const SettingBinding& settingBinding(std::string_view key) {
  for (const auto& b : settingBindings()) {
    // The string_view comparison compares characters, so the key need not be the same literal.
    if (key == b.key) return b;
  }
  // Reached for keys that the model stores but no row binds, such as "TabPhrases".
  throw std::out_of_range("no setting bound to " + std::string(key));
}

}  // namespace norvanta
