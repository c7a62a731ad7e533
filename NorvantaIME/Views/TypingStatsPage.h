// The statistics tab of the settings window in Qt: a 640-point scroll view over the tab's
// view-model, rebuilt whenever the model changes and refreshed by a 2-second timer while shown.
#pragma once

#include <QWidget>

#include <memory>

#include "NorvantaIME/Statistics/StatsAppInfo.h"
#include "NorvantaIME/Statistics/TypingStatsTab.h"

class QMessageBox;
class QTimer;

namespace norvanta::views {

class StatsScrollView;

class TypingStatsPage final : public QWidget {
 public:
  TypingStatsPage(TypingStatsTabModel::Services services, StatsAppInfoLookup& apps, QWidget* parent = nullptr);
  ~TypingStatsPage() override;

  TypingStatsTabModel& model() { return *model_; }
  QWidget* content() const;
  QMessageBox* clearConfirmation() const { return confirmation_; }
  QTimer* timer() const { return timer_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget* buildContent();
  void askClear();

  std::unique_ptr<TypingStatsTabModel> model_;
  StatsAppInfoLookup& apps_;
  StatsScrollView* scroll_ = nullptr;
  QMessageBox* confirmation_ = nullptr;
  QTimer* timer_ = nullptr;
};

}  // namespace norvanta::views
