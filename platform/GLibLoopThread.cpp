#include "platform/GLibLoopThread.h"

#include <glib.h>

namespace platform {

GLibLoopThread::GLibLoopThread(std::function<void(GLibLoopThread&)> body)
    : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
  thread_ = std::thread([this, body = std::move(body)] {
    g_main_context_push_thread_default(context_);
    body(*this);
    g_main_context_pop_thread_default(context_);
  });
}

GLibLoopThread::~GLibLoopThread() {
  // From a source of the loop's own context: a quit before the loop runs waits for it.
  GSource* quit = g_idle_source_new();
  g_source_set_callback(
      quit, +[](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      loop_, nullptr);
  g_source_attach(quit, context_);
  g_source_unref(quit);
  if (thread_.joinable()) thread_.join();
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

void GLibLoopThread::serve() { g_main_loop_run(loop_); }

}  // namespace platform
