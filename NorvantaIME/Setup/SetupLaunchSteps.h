// The launch steps of the setup subsystem over those of the other subsystems: the repair of the
// input-source registration and login service 2 s after start, the input-source keeper, the updater
// and the automatic import of other input methods' words.
#pragma once

#include <functional>

#include "NorvantaIME/Runtime/InputControllerStartup.h"
#include "NorvantaIME/Setup/ImportCoordinator.h"
#include "NorvantaIME/Setup/InputSourceKeeper.h"
#include "NorvantaIME/Setup/Installation.h"
#include "NorvantaIME/Setup/Updater.h"

namespace norvanta {

class SetupLaunchSteps final : public LaunchSteps {
 public:
  // `others` takes every step that is not the setup's; `context` is asked for when a step runs.
  SetupLaunchSteps(LaunchSteps& others, std::function<SetupContext()> context)
      : others_(others), context_(std::move(context)) {}
  void makeNotifierDelegate() override { others_.makeNotifierDelegate(); }
  TypingStatistics* createTypingStatistics() override { return others_.createTypingStatistics(); }
  void startInputSourceKeeper() override { InputSourceKeeper::shared().start(); }
  void scheduleUpdaterStart() override { Updater::shared().scheduleStart(); }
  void runAutomaticImport() override { ImportCoordinator::shared().runAutomaticImport(); }
  void showAutomaticImportNoticeIfNeeded() override { ImportCoordinator::shared().showAutomaticImportNoticeIfNeeded(); }
  void scheduleOnboardingIfNeeded() override { others_.scheduleOnboardingIfNeeded(); }
  void checkWhatsNewAtLaunch(bool existingUser) override { others_.checkWhatsNewAtLaunch(existingUser); }
  void checkInputSourcesAtLaunch() override { norvanta::checkInputSourcesAtLaunch(context_()); }
  InputMenuActions* menuActions() override { return others_.menuActions(); }

 private:
  LaunchSteps& others_;
  std::function<SetupContext()> context_;
};

}  // namespace norvanta
