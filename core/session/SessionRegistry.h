// The live sessions behind the C interface's handles. A handle is an opaque number that is
// never reused, so a null, foreign, destroyed or twice-destroyed handle finds nothing and
// is never dereferenced.
#pragma once

#include <memory>

#include "core/session/ISession.h"

namespace vastrel {

class SessionRegistry final {
 public:
  SessionRegistry() = delete;

  static void* Add(std::shared_ptr<ISession> session);
  // The live session of a handle, or null. The session stays alive while the caller holds it,
  // even if another thread destroys the handle meanwhile.
  static std::shared_ptr<ISession> Find(const void* handle);
  // Whether the handle was live.
  static bool Remove(const void* handle);
  static size_t Count();
};

}  // namespace vastrel
