// The statistics tab of the settings window in Qt: a 640-point scroll view over the tab's
// view-model, rebuilt whenever the model changes and refreshed by a 2-second timer while shown.
#pragma once

#include <QWidget>

#include <memory>

#include "NorvantaIME/Statistics/StatsAppInfo.h"
#include "NorvantaIME/Statistics/TypingStatsTab.h"

class QScrollArea;
class QMessageBox;
class QTimer;

namespace norvanta::views {

class TypingStatsPage final : public QWidget {
 public:
  TypingStatsPage(TypingStatsTabModel::Services services, StatsAppInfoLookup& apps, QWidget* parent = nullptr);
  ~TypingStatsPage() override;

  TypingStatsTabModel& model() { return *model_; }
  QWidget* content() const { return content_; }
  QMessageBox* clearConfirmation() const { return confirmation_; }
  QTimer* timer() const { return timer_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void scheduleRebuild();
  void rebuild();
  QWidget* buildContent();
  void askClear();

  std::unique_ptr<TypingStatsTabModel> model_;
  StatsAppInfoLookup& apps_;
  QScrollArea* scroll_ = nullptr;
  QWidget* content_ = nullptr;
  QMessageBox* confirmation_ = nullptr;
  QTimer* timer_ = nullptr;
  bool rebuildPending_ = false;
};

}  // namespace norvanta::views
