// The pieces every settings page draws alike: notes, the error banner, a form section's group box
// with its switches and buttons, and the redraws that follow the model.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "NorvantaIME/Settings/SettingsForms.h"

class QBoxLayout;
class QGroupBox;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace norvanta::views {

inline QString qtText(const std::string& s) { return QString::fromStdString(s); }
inline QString qtText(const char* s) { return QString::fromUtf8(s); }
inline QString qtText(const std::u16string& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::u16string fromQt(const QString& s) { return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size()); }

// Redraws of one page, run after every change the model publishes.
using Refreshers = std::vector<std::function<void()>>;

QLabel* noteLabel(const QString& text);
QLabel* bannerLabel();
void showBanner(QLabel* label, const std::optional<std::string>& message);
// A section's footer notes under its group box.
void addFooter(QBoxLayout* column, const std::vector<std::string>& notes);
// A switch with its detail line; the refresher keeps both in step with the model.
void addToggleRow(QVBoxLayout* rows, const SettingToggle& toggle, Refreshers& refreshers);
// A row of buttons, a flexible space before the first trailing one.
void addButtonRow(QVBoxLayout* rows, const ButtonRow& row);

// Observes a published value until the returned stop function runs.
template <typename Published>
std::function<void()> watchPublished(Published& published, std::function<void()> onChange) {
  const auto token = published.observe([onChange = std::move(onChange)](const auto&) { onChange(); });
  return [&published, token] { published.removeObserver(token); };
}

}  // namespace norvanta::views
