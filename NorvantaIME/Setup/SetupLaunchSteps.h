// The launch steps of the setup subsystem over those of the other subsystems: the repair of the
// input-source registration and login service 2 s after start, the input-source keeper, the updater,
// the automatic import of other input methods' words, the first-run guide and the what's-new check.
#pragma once

#include <functional>

#include "NorvantaIME/Guidance/OnboardingGuide.h"
#include "NorvantaIME/Guidance/WhatsNewGuide.h"
#include "NorvantaIME/Runtime/InputControllerStartup.h"
#include "NorvantaIME/Setup/ImportCoordinator.h"
#include "NorvantaIME/Setup/InputSourceKeeper.h"
#include "NorvantaIME/Setup/Installation.h"
#include "NorvantaIME/Setup/Updater.h"

namespace norvanta {

// The objects the steps go to; where none is given, the process's own, made when its step runs.
struct SetupLaunchParts {
  InputSourceKeeper* keeper = nullptr;
  Updater* updater = nullptr;
  ImportCoordinator* import = nullptr;
  OnboardingGuide* onboarding = nullptr;
  WhatsNewGuide* whatsNew = nullptr;
};

class SetupLaunchSteps final : public LaunchSteps {
 public:
  // `others` takes every step that is not the setup's; `context` is asked for when a step runs.
  SetupLaunchSteps(LaunchSteps& others, std::function<SetupContext()> context, SetupLaunchParts parts = {})
      : others_(others), context_(std::move(context)), parts_(parts) {}
  void makeNotifierDelegate() override { others_.makeNotifierDelegate(); }
  TypingStatistics* createTypingStatistics() override { return others_.createTypingStatistics(); }
  void startInputSourceKeeper() override { keeper().start(); }
  void scheduleUpdaterStart() override { updater().scheduleStart(); }
  void runAutomaticImport() override { importer().runAutomaticImport(); }
  void showAutomaticImportNoticeIfNeeded() override { importer().showAutomaticImportNoticeIfNeeded(); }
  void scheduleOnboardingIfNeeded() override { onboarding().scheduleOnboardingIfNeeded(); }
  void checkWhatsNewAtLaunch(bool existingUser) override { whatsNew().checkAtLaunch(existingUser); }
  void checkInputSourcesAtLaunch() override { norvanta::checkInputSourcesAtLaunch(context_()); }
  InputMenuActions* menuActions() override { return others_.menuActions(); }

 private:
  InputSourceKeeper& keeper() { return parts_.keeper ? *parts_.keeper : InputSourceKeeper::shared(); }
  Updater& updater() { return parts_.updater ? *parts_.updater : Updater::shared(); }
  ImportCoordinator& importer() { return parts_.import ? *parts_.import : ImportCoordinator::shared(); }
  OnboardingGuide& onboarding() { return parts_.onboarding ? *parts_.onboarding : OnboardingGuide::shared(); }
  WhatsNewGuide& whatsNew() { return parts_.whatsNew ? *parts_.whatsNew : WhatsNewGuide::shared(); }

  LaunchSteps& others_;
  std::function<SetupContext()> context_;
  SetupLaunchParts parts_;
};

}  // namespace norvanta
