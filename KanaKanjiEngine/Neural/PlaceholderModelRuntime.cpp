/*
 * Refuses every model load with a reason, and holds the process-wide slot from which the current
 * runtime is taken.
 */
#include "KanaKanjiEngine/Neural/PlaceholderModelRuntime.h"

#include <mutex>

namespace kanakanji {

RuntimeModel* PlaceholderModelRuntime::modelLoadFromFile(const std::string& path, RuntimeModelParams params) {
  (void)path, (void)params;
  return nullptr;
}

std::string PlaceholderModelRuntime::loadFailureReason(const std::string& path) {
  return "cannot load the model file " + path + ": this build has no model runtime";
}

namespace {

std::mutex& runtimeSlotMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<ModelRuntime>& runtimeSlot() {
  // Created on first use, so the slot is filled whenever it is first asked for.
  static std::shared_ptr<ModelRuntime> runtime = std::make_shared<PlaceholderModelRuntime>();
  return runtime;
}

}  // namespace

std::shared_ptr<ModelRuntime> currentModelRuntime() {
  // The pointer is copied under the lock; the caller's copy keeps its runtime alive after a
  // replacement.
  std::lock_guard lock(runtimeSlotMutex());
  return runtimeSlot();
}

std::shared_ptr<ModelRuntime> installModelRuntime(std::shared_ptr<ModelRuntime> runtime) {
  std::lock_guard lock(runtimeSlotMutex());
  auto previous = std::move(runtimeSlot());
  // Installing null brings back a placeholder, so the slot is never left empty.
  runtimeSlot() = runtime ? std::move(runtime) : std::make_shared<PlaceholderModelRuntime>();
  return previous;
}

}  // namespace kanakanji
