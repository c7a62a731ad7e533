// The about tab without its toolkit: the version line from the bundle, the what's-new switch over
// the user defaults, the button that opens the tutorial, the credits and the distribution notice.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "NorvantaIME/Setup/WhatsNew.h"

namespace platform {
class Bundle;
class UserDefaults;
}  // namespace platform

namespace norvanta {

class AboutForm final {
 public:
  struct Credit {
    std::string name;    // the credited work
    std::string detail;  // its holders and licence
    std::string note;    // what Norvanta uses it for
  };

  struct Services {
    const platform::Bundle* bundle = nullptr;
    platform::UserDefaults* defaults = nullptr;
    // The packaged what's-new entries and the tutorial window that shows them.
    std::function<std::vector<WhatsNewEntry>()> packagedEntries;
    std::function<void(const std::vector<WhatsNewEntry>&)> showWhatsNew;
  };
  // Reads the switch's start from the user defaults, once.
  explicit AboutForm(Services services);

  static constexpr const char* kName = "Norvanta";
  static constexpr const char* kTagline = "日本語と英語を切り替えずに打てる日本語入力";
  static constexpr const char* kWhatsNewRow = "新しい機能の使い方";
  static constexpr const char* kWhatsNewButton = "新しい機能を見る…";
  static constexpr const char* kWhatsNewToggle = "アップデートのあと、チュートリアルを見るか聞く";
  static constexpr const char* kWhatsNewFooter = "新しいキー操作や画面が増えたアップデートのあとに、使い方を案内します。";
  static constexpr const char* kCreditsHeader = "謝辞";
  static constexpr const char* kMakerNotice = "© Norvanta の開発者。データの出典と使用条件は同梱の NOTICE にあります。";
  static constexpr const char* kSourceFallback = "配布物に同梱の Norvanta-source.zip";

  // "バージョン 1.2.0 (45)", with "?" for a value the bundle lacks.
  std::string versionLine() const;
  // Where the source code is: the bundle's "QRLSourceURL" when it holds a URL, else the archive.
  std::string sourceLocation() const;
  std::string distributionNotice() const;
  static const std::vector<Credit>& credits();

  bool whatsNewPrompt() const { return whatsNewPrompt_; }
  // Stores the opposite under "WhatsNewPromptDisabled".
  void setWhatsNewPrompt(bool on);
  // Every packaged entry up to the running version, newest first, even when there are none.
  void showWhatsNew();

 private:
  Services services_;
  bool whatsNewPrompt_;
};

}  // namespace norvanta
