#include "core/session/LearningQueue.h"

#include <cxxabi.h>

#include <atomic>
#include <exception>

#include "core/session/Log.h"
#include "core/support/Utf.h"

namespace vastrel {

SerialLearningQueue::SerialLearningQueue() : _worker([this] { Run(); }), _workerId(_worker.get_id()) {}

SerialLearningQueue::~SerialLearningQueue() { Shutdown(); }

void SerialLearningQueue::Shutdown() {
  {
    std::lock_guard lock(_mutex);
    _stopping = true;
  }
  _wake.notify_all();
  {
    std::lock_guard lock(_joinGate);
    if (!_worker.joinable()) return;
    // An item that shuts its own queue down cannot wait for itself.
    if (_workerId == std::this_thread::get_id()) {
      _worker.detach();
      return;
    }
    _worker.join();
  }
  RunLeftovers();
}

void SerialLearningQueue::RunLeftovers() {
  // Only a worker that was cancelled leaves items behind; they run here, in order.
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard lock(_mutex);
      if (!_ended || _items.empty()) return;
      work = std::move(_items.front());
      _items.pop_front();
    }
    RunItem(work);
  }
}

void SerialLearningQueue::Post(std::function<void()> work) {
  if (!work) return;
  {
    std::lock_guard lock(_mutex);
    if (!_ended) {  // while stopping the worker still runs what arrives, in order
      _items.push_back(std::move(work));
      _wake.notify_one();
      return;
    }
  }
  RunLeftovers();  // a cancelled worker's items came first
  RunItem(work);
}

void SerialLearningQueue::Drain() {
  if (_workerId == std::this_thread::get_id()) return;
  {
    std::unique_lock lock(_mutex);
    _idle.wait(lock, [this] { return Settled(); });
  }
  RunLeftovers();
}

bool SerialLearningQueue::DrainFor(std::chrono::milliseconds limit) {
  if (_workerId == std::this_thread::get_id()) return false;
  bool idle;
  {
    std::unique_lock lock(_mutex);
    idle = _idle.wait_for(lock, limit, [this] { return Settled(); });
  }
  RunLeftovers();
  return idle;
}

// The thread's forced unwind carries no C++ object, so the reference that names it in the
// handler is null by design; the undefined-behaviour checker would flag that binding.
__attribute__((no_sanitize("null"))) void SerialLearningQueue::RunItem(std::function<void()>& work) {
  try {
    work();
  } catch (abi::__forced_unwind&) {
    throw;  // the thread is being cancelled or exits: swallowing that would abort the host
  } catch (const std::exception& e) {
    Log::Warn(u"学習の送信に失敗しました: " + ToUtf16(e.what()));
  } catch (...) {
    Log::Warn(u"学習の送信に失敗しました。");
  }
}

void SerialLearningQueue::Run() {
  // A worker cancelled inside an item leaves through here: it ends, and what is still
  // queued runs on the thread that drains or shuts the queue down, or posts next.
  struct Cancelled {
    SerialLearningQueue& queue;
    bool returned = false;
    ~Cancelled() {
      if (returned) return;
      std::lock_guard lock(queue._mutex);
      queue._busy = false;
      queue._ended = true;
      queue._idle.notify_all();
    }
  } cancelled{*this};
  std::unique_lock lock(_mutex);
  for (;;) {
    _wake.wait(lock, [this] { return _stopping || !_items.empty(); });
    if (_items.empty()) {  // stopping with nothing left
      _ended = true;
      _idle.notify_all();
      cancelled.returned = true;
      return;
    }
    std::function<void()> work = std::move(_items.front());
    _items.pop_front();
    _busy = true;
    lock.unlock();
    RunItem(work);
    work = nullptr;  // the item's captures go before the queue reports itself idle
    lock.lock();
    _busy = false;
    if (_items.empty()) _idle.notify_all();
  }
}

namespace {

// The shared queue once made; read by the unload hook.
std::atomic<SerialLearningQueue*> g_shared{nullptr};

}  // namespace

std::shared_ptr<LearningQueue> SharedLearningQueue() {
  static auto* queue = [] {
    auto made = std::make_shared<SerialLearningQueue>();
    g_shared.store(made.get());
    return new std::shared_ptr<LearningQueue>(std::move(made));
  }();
  return *queue;
}

bool DrainSharedLearningQueueFor(std::chrono::milliseconds limit) {
  auto* queue = g_shared.load();
  return queue == nullptr || queue->DrainFor(limit);
}

// Runs when the library is unloaded (before its C++ static destructors) and at process
// exit: a worker still inside an item when the library's code is unmapped would crash the
// host. The items still queued are delivered first; later ones run on the poster's thread.
__attribute__((destructor)) static void ShutDownSharedLearningQueue() {
  if (auto* queue = g_shared.load()) queue->Shutdown();
}

}  // namespace vastrel
