#include "core/session/SessionRegistry.h"

#include <atomic>
#include <cstdint>
#include <thread>
#include <unordered_map>

#include "core/session/Log.h"

namespace vastrel {

struct SessionRegistry::Entry {
  explicit Entry(std::shared_ptr<ISession> s) : session(std::move(s)) {}
  std::shared_ptr<ISession> session;
  std::mutex gate;  // held for the whole of one call
  std::atomic<std::thread::id> owner{};  // the thread inside a call, to tell a re-entry from a wait
};

namespace {

struct Registry {
  std::mutex gate;
  std::unordered_map<uintptr_t, std::shared_ptr<SessionRegistry::Entry>> live;
  uintptr_t last = 0;
};

Registry& Global() {
  static auto* registry = new Registry;  // outlives every static destructor that may still call in
  return *registry;
}

// Handles step by 16 so they look like aligned pointers to a host that checks.
constexpr uintptr_t kStep = 16;

std::shared_ptr<SessionRegistry::Entry> Lookup(const void* handle) {
  if (handle == nullptr) return nullptr;
  auto& r = Global();
  std::lock_guard lock(r.gate);
  const auto it = r.live.find(reinterpret_cast<uintptr_t>(handle));
  return it == r.live.end() ? nullptr : it->second;
}

}  // namespace

SessionRegistry::Lease::~Lease() {
  if (!lock_.owns_lock()) return;
  entry_->owner.store(std::thread::id());
  lock_.unlock();
  // The entry, and with it a destroyed session, goes after the lock is released.
}

void* SessionRegistry::Add(std::shared_ptr<ISession> session) {
  auto entry = std::make_shared<Entry>(std::move(session));
  auto& r = Global();
  std::lock_guard lock(r.gate);
  r.last += kStep;
  r.live.emplace(r.last, std::move(entry));
  return reinterpret_cast<void*>(r.last);
}

SessionRegistry::Lease SessionRegistry::Find(const void* handle) {
  Lease lease;
  auto entry = Lookup(handle);
  if (!entry) return lease;
  if (entry->owner.load() == std::this_thread::get_id()) {
    Log::Warn(u"Mac: セッションの処理中に同じセッションが呼ばれたので無視しました。");
    return lease;
  }
  lease.lock_ = std::unique_lock(entry->gate);
  entry->owner.store(std::this_thread::get_id());
  lease.session_ = entry->session.get();
  lease.entry_ = std::move(entry);
  return lease;
}

bool SessionRegistry::Remove(const void* handle) {
  if (handle == nullptr) return false;
  std::shared_ptr<Entry> released;
  auto& r = Global();
  {
    std::lock_guard lock(r.gate);
    const auto it = r.live.find(reinterpret_cast<uintptr_t>(handle));
    if (it == r.live.end()) return false;
    released = std::move(it->second);
    r.live.erase(it);
  }
  // The session is released outside the lock, so its teardown never blocks other handles;
  // a call still running on it keeps it until that call returns.
  return true;
}

size_t SessionRegistry::Count() {
  auto& r = Global();
  std::lock_guard lock(r.gate);
  return r.live.size();
}

}  // namespace vastrel
