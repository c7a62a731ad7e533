#include "core/session/SessionFactory.h"

#include <mutex>

#include "core/session/PassThroughSession.h"

namespace vastrel {
namespace {

std::mutex g_gate;
SessionFactory::Builder g_builder;

// The default until the composing session exists: every key passes through.
std::shared_ptr<ISession> DefaultBuilder(SessionParts) { return std::make_shared<PassThroughSession>(); }

}  // namespace

std::shared_ptr<ISession> SessionFactory::Create(SessionParts parts) {
  Builder builder;
  {
    std::lock_guard lock(g_gate);
    builder = g_builder;
  }
  return builder ? builder(std::move(parts)) : DefaultBuilder(std::move(parts));
}

void SessionFactory::SetBuilder(Builder builder) {
  std::lock_guard lock(g_gate);
  g_builder = std::move(builder);
}

}  // namespace vastrel
