// The live sessions behind the C interface's handles. A handle is an opaque number that is
// never reused, so a null, foreign, destroyed or twice-destroyed handle finds nothing and
// is never dereferenced.
//
// A session serves one call at a time: Find hands out the session together with its own
// lock, so a call on the same handle from another thread waits until the current one has
// returned, and calls on different handles do not wait for each other.
#pragma once

#include <memory>
#include <mutex>

#include "core/session/ISession.h"

namespace vastrel {

class SessionRegistry final {
 public:
  struct Entry;

  // One call's hold on a live session: the session stays alive and locked for this call
  // while the lease lives, even if another thread destroys the handle meanwhile.
  class Lease final {
   public:
    Lease() = default;
    Lease(Lease&&) noexcept = default;
    Lease& operator=(Lease&&) noexcept = default;
    ~Lease();

    explicit operator bool() const { return session_ != nullptr; }
    ISession& operator*() const { return *session_; }
    ISession* operator->() const { return session_; }

   private:
    friend class SessionRegistry;
    std::shared_ptr<Entry> entry_;
    std::unique_lock<std::mutex> lock_;
    ISession* session_ = nullptr;
  };

  SessionRegistry() = delete;

  static void* Add(std::shared_ptr<ISession> session);
  // The live session of a handle, locked for the caller; empty for a handle that is not
  // live, and for a call made into a session from inside one of its own calls on the same
  // thread (a host callback calling back in), which could neither wait for itself nor run
  // inside a half-done call.
  static Lease Find(const void* handle);
  // Whether the handle was live.
  static bool Remove(const void* handle);
  static size_t Count();
};

}  // namespace vastrel
