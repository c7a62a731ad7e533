/*
 * Keeps the statistics window's figures current while it is open and moves the window to the front
 * or away. Showing starts the model's timer chain, in which each tick refreshes and posts the
 * next; the closing report ends it.
 */
#include "NorvantaIME/Statistics/TypingStatsWindowController.h"

#include "NorvantaIME/Statistics/TypingStats.h"

namespace norvanta {

TypingStatsWindowModel::TypingStatsWindowModel(TypingStats& stats, platform::TaskQueue& queue)
    : stats_(stats), queue_(queue) {
  // The first figures are filled in without counting as a refresh.
  const TypingStatsRecorder copy = stats_.recorder;
  summary_ = copy.summary(stats_.now());
  enabled_ = stats_.isEnabled();
  perApp_ = stats_.isPerAppEnabled();
}

TypingStatsWindowModel::~TypingStatsWindowModel() { stop(); }

void TypingStatsWindowModel::refresh() {
  // Computed whether or not recording is on: the views decide what a pause shows.
  const TypingStatsRecorder copy = stats_.recorder;
  summary_ = copy.summary(stats_.now());
  enabled_ = stats_.isEnabled();
  perApp_ = stats_.isPerAppEnabled();
  ++refreshes_;
  if (observer_) observer_();
}

void TypingStatsWindowModel::start() {
  refresh();
  if (timer_) return;
  // Only the token's identity matters, not its number.
  timer_ = std::make_shared<int>(0);
  scheduleTick();
}

void TypingStatsWindowModel::stop() { timer_.reset(); }

void TypingStatsWindowModel::scheduleTick() {
  // Resetting timer_ does not remove a posted tick. The token is therefore checked before any
  // member is touched, as the model may be gone; after a stop and a restart the old tick fails
  // here too, leaving one chain.
  queue_.postAfter(kRefreshInterval, [this, token = std::weak_ptr<int>(timer_)] {
    const auto live = token.lock();
    if (!live || live != timer_) return;
    refresh();
    scheduleTick();
  });
}

// Stats and queue are dereferenced here and must not be null.
TypingStatsWindowController::TypingStatsWindowController(Services services)
    : services_(std::move(services)), model_(*services_.stats, *services_.queue) {}

void TypingStatsWindowController::show() {
  model_.start();
  platform::allowOwnWindowToFront(services_.windows, services_.noteOwnWindowShown);
  if (surface_ == nullptr) return;
  // Centred only when hidden, so an open window stays where the user put it.
  if (!surface_->isVisible()) surface_->center();
  if (services_.windows != nullptr) services_.windows->activateIgnoringOtherApps();
  surface_->makeKeyAndOrderFront();
  surface_->orderFrontRegardless();
}

void TypingStatsWindowController::close() {
  if (surface_ != nullptr) surface_->close();
}

void TypingStatsWindowController::windowWillClose() {
  model_.stop();
  if (services_.windows == nullptr) return;
  platform::returnToBackgroundUnlessTitledWindowShows(*services_.windows, surface_ != nullptr ? surface_->windowId() : 0);
}

double TypingStatsWindowController::now() const { return services_.stats->now(); }

void TypingStatsWindowController::showSettingsStatistics() {
  if (services_.showSettingsStatistics) services_.showSettingsStatistics();
}

}  // namespace norvanta
