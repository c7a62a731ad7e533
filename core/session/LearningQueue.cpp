#include "core/session/LearningQueue.h"

#include <exception>

#include "core/session/Log.h"
#include "core/support/Utf.h"

namespace vastrel {

SerialLearningQueue::SerialLearningQueue() : _worker([this] { Run(); }) {}

SerialLearningQueue::~SerialLearningQueue() {
  {
    std::lock_guard lock(_mutex);
    _stopping = true;
  }
  _wake.notify_all();
  if (_worker.joinable()) _worker.join();
}

void SerialLearningQueue::Post(std::function<void()> work) {
  if (!work) return;
  {
    std::lock_guard lock(_mutex);
    _items.push_back(std::move(work));
  }
  _wake.notify_one();
}

void SerialLearningQueue::Drain() {
  std::unique_lock lock(_mutex);
  _idle.wait(lock, [this] { return _items.empty() && !_busy; });
}

void SerialLearningQueue::Run() {
  std::unique_lock lock(_mutex);
  for (;;) {
    _wake.wait(lock, [this] { return _stopping || !_items.empty(); });
    if (_items.empty()) return;  // stopping with nothing left
    std::function<void()> work = std::move(_items.front());
    _items.pop_front();
    _busy = true;
    lock.unlock();
    try {
      work();
    } catch (const std::exception& e) {
      Log::Warn(u"学習の送信に失敗しました: " + ToUtf16(e.what()));
    } catch (...) {
      Log::Warn(u"学習の送信に失敗しました。");
    }
    lock.lock();
    _busy = false;
    if (_items.empty()) _idle.notify_all();
  }
}

std::shared_ptr<LearningQueue> SharedLearningQueue() {
  static auto* queue = new std::shared_ptr<LearningQueue>(std::make_shared<SerialLearningQueue>());
  return *queue;
}

}  // namespace vastrel
