#include "core/session/SessionRegistry.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace vastrel {
namespace {

struct Registry {
  std::mutex gate;
  std::unordered_map<uintptr_t, std::shared_ptr<ISession>> live;
  uintptr_t last = 0;
};

Registry& Global() {
  static auto* registry = new Registry;  // outlives every static destructor that may still call in
  return *registry;
}

// Handles step by 16 so they look like aligned pointers to a host that checks.
constexpr uintptr_t kStep = 16;

}  // namespace

void* SessionRegistry::Add(std::shared_ptr<ISession> session) {
  auto& r = Global();
  std::lock_guard lock(r.gate);
  r.last += kStep;
  r.live.emplace(r.last, std::move(session));
  return reinterpret_cast<void*>(r.last);
}

std::shared_ptr<ISession> SessionRegistry::Find(const void* handle) {
  if (handle == nullptr) return nullptr;
  auto& r = Global();
  std::lock_guard lock(r.gate);
  const auto it = r.live.find(reinterpret_cast<uintptr_t>(handle));
  return it == r.live.end() ? nullptr : it->second;
}

bool SessionRegistry::Remove(const void* handle) {
  if (handle == nullptr) return false;
  std::shared_ptr<ISession> released;
  auto& r = Global();
  {
    std::lock_guard lock(r.gate);
    const auto it = r.live.find(reinterpret_cast<uintptr_t>(handle));
    if (it == r.live.end()) return false;
    released = std::move(it->second);
    r.live.erase(it);
  }
  // The session is released outside the lock, so its teardown never blocks other handles.
  return true;
}

size_t SessionRegistry::Count() {
  auto& r = Global();
  std::lock_guard lock(r.gate);
  return r.live.size();
}

}  // namespace vastrel
