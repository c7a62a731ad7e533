/*
 * Builds each session through a replaceable builder kept in one process-wide slot, and through
 * VastrelSession while that slot is empty.
 */
#include "core/session/SessionFactory.h"

#include <mutex>

#include "core/session/VastrelSession.h"

namespace vastrel {
namespace {

std::mutex g_gate;
SessionFactory::Builder g_builder;

std::shared_ptr<ISession> DefaultBuilder(SessionParts parts) { return VastrelSession::CreateDefault(std::move(parts)); }

}  // namespace

std::shared_ptr<ISession> SessionFactory::Create(SessionParts parts) {
  Builder builder;
  {
    std::lock_guard lock(g_gate);
    // Copied under the lock but called after it, so a builder may itself call SetBuilder without
    // deadlocking.
    builder = g_builder;
  }
  return builder ? builder(std::move(parts)) : DefaultBuilder(std::move(parts));
}

void SessionFactory::SetBuilder(Builder builder) {
  std::lock_guard lock(g_gate);
  g_builder = std::move(builder);
}

}  // namespace vastrel
