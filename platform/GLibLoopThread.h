// A GLib main context served by a thread of its own, for the desktop libraries whose calls and
// answers belong to one context (IBus, libnotify) whatever event loop the main thread runs.
#pragma once

#include <functional>
#include <thread>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace platform {

class GLibLoopThread final {
 public:
  // Starts the thread, with the context as its thread default while `body` runs there. The body
  // sets its library up, calls serve() to run the loop until this object goes, and cleans up; it
  // may also return without serving.
  explicit GLibLoopThread(std::function<void(GLibLoopThread&)> body);
  // Quits the loop (a quit asked before it runs is not lost) and waits for the thread.
  ~GLibLoopThread();
  GLibLoopThread(const GLibLoopThread&) = delete;
  GLibLoopThread& operator=(const GLibLoopThread&) = delete;

  GMainContext* context() const { return context_; }
  // On the thread only.
  void serve();

 private:
  GMainContext* context_;
  GMainLoop* loop_;
  std::thread thread_;
};

}  // namespace platform
