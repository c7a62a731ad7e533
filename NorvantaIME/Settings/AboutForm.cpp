/*
 * Builds the texts of the about tab and carries out its switch and button through the services
 * given at construction. Bundle values are read on each call, while the switch is read once and
 * afterwards follows its setter, which also writes the defaults. Each service may be absent: texts
 * then use fixed substitutes, and storing or showing is skipped.
 */
#include "NorvantaIME/Settings/AboutForm.h"

#include "NorvantaIME/Settings/SettingsWindowController.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"

namespace norvanta {
namespace {

// An absolute URL: a scheme of letters, digits, "+", "-", "." before ":", and no blanks.
bool looksLikeURL(const std::string& text) {
  const size_t colon = text.find(':');
  // An empty scheme or nothing after the colon is refused, as in ":x" and "https:".
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (size_t i = 0; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  for (unsigned char c : text) {
    // The bytes are compared unsigned, so those of UTF-8 text from 0x80 up pass; blanks, control
    // characters and DEL do not.
    if (c <= ' ' || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

// The switch starts on when there are no defaults. services_ must stay declared before
// whatsNewPrompt_, because the second initialiser reads the member that the first has filled.
AboutForm::AboutForm(Services services)
    : services_(std::move(services)),
      whatsNewPrompt_(services_.defaults == nullptr ||
                      SettingsWindowController::whatsNewPromptInitially(*services_.defaults)) {}

std::string AboutForm::versionLine() const {
  auto value = [this](const char* key) -> std::string {
    if (services_.bundle == nullptr) return "?";
    return services_.bundle->stringValue(key).value_or("?");
  };
  return "バージョン " + value("CFBundleShortVersionString") + " (" + value("CFBundleVersion") + ")";
}

std::string AboutForm::sourceLocation() const {
  if (services_.bundle != nullptr) {
    if (auto url = services_.bundle->stringValue("QRLSourceURL"); url && looksLikeURL(*url)) return *url;
  }
  return kSourceFallback;
}

std::string AboutForm::distributionNotice() const {
  return "Norvanta は自由に使い、配ることができます。辞書と単語の一覧は上のデータから作っていて、それぞれの使用条件 (NOTICE) のとおりに配布します。ソースコードは " +
         sourceLocation() + " から入手できます。";
}

const std::vector<AboutForm::Credit>& AboutForm::credits() {
  // Built on the first call and kept, so the returned reference stays valid.
  static const std::vector<Credit> rows = {
      {"Vastrel", "Vastrel の開発者", "Norvanta は Vastrel をもとに作られています。"},
      {"Pembrix", "Pembrix の開発者", "かな漢字変換エンジン"},
      {"EDICT / JMdict", "Electronic Dictionary Research and Development Group — CC BY-SA 3.0", "英訳の候補・候補の意味"},
      {"SCOWL", "Kevin Atkinson ほか — SCOWL の使用許諾 (自由に利用・配布可)", "英単語の一覧"},
      {"Unicode CLDR", "Unicode, Inc. — Unicode License (Unicode-DFS-2016)", "絵文字の読み"},
      {"mecab-ipadic", "奈良先端科学技術大学院大学 — BSD-3-Clause (ICOT の無保証条項つき)", "システム辞書の語と読み"},
      {"UniDic", "UniDic コンソーシアム — BSD-3-Clause", "システム辞書の語の重み"},
      {"ENAMDICT / KANJIDIC", "Electronic Dictionary Research and Development Group — CC BY-SA 3.0", "人名・地名と漢字の頻度"},
      {"Qt", "The Qt Company — LGPL-3.0", "設定などのウインドウ"},
      {"ICU・PCRE2・Hunspell", "Unicode, Inc. — Unicode License / Philip Hazel ほか — BSD-3-Clause / László Németh ほか — LGPL-2.1",
       "文字の変換・正規表現・英語の綴りの確認"},
  };
  return rows;
}

void AboutForm::setWhatsNewPrompt(bool on) {
  whatsNewPrompt_ = on;
  if (services_.defaults != nullptr) services_.defaults->setValue("WhatsNewPromptDisabled", !on);
}

void AboutForm::showWhatsNew() {
  std::vector<WhatsNewEntry> all = services_.packagedEntries ? services_.packagedEntries() : std::vector<WhatsNewEntry>();
  // Without a version in the bundle, "0" stands as the running version.
  const std::string current =
      services_.bundle != nullptr ? services_.bundle->stringValue("CFBundleShortVersionString").value_or("0") : "0";
  // No earlier version is passed and nothing is stored, so pressing the button again shows the
  // same entries again.
  if (services_.showWhatsNew) services_.showWhatsNew(whatsnew::newEntries(all, std::nullopt, current));
}

}  // namespace norvanta
