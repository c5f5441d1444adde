#include "gtk/main_loop.hpp"

#include "tq_base/owned.hpp"

namespace tq_platform::gtk {
namespace {

/// A source that fires at its ready time and for nothing else.
GSource* attach_alarm(GSourceFunc callback, gpointer data) {
  static GSourceFuncs functions{.dispatch = [](GSource*, GSourceFunc call, gpointer with) { return call(with); }};
  GSource* source = g_source_new(&functions, sizeof(GSource));
  g_source_set_callback(source, callback, data, nullptr);
  g_source_attach(source, nullptr);
  return source;
}

void destroy_alarm(GSource* source) {
  g_source_destroy(source);
  g_source_unref(source);
}

gint64 time_after(std::chrono::nanoseconds delay) {
  return g_get_monotonic_time() + std::chrono::ceil<std::chrono::microseconds>(delay).count();
}

}  // namespace

GlibMainLoop::GlibMainLoop()
    : source_(attach_alarm(
          [](gpointer self) -> gboolean {
            static_cast<GlibMainLoop*>(self)->run_next_task();
            return G_SOURCE_CONTINUE;
          },
          this)) {}

GlibMainLoop::~GlibMainLoop() { destroy_alarm(source_); }

void GlibMainLoop::post_after(std::chrono::milliseconds delay, Task task) {
  const auto queue = queue_.lock();
  queue->tasks.emplace(time_after(delay), std::move(task));
  schedule(*queue);
}

void GlibMainLoop::schedule(const Queue& queue) {
  g_source_set_ready_time(source_, queue.paused || queue.tasks.empty() ? -1 : queue.tasks.begin()->first);
}

void GlibMainLoop::run_next_task() {
  Task task;
  {
    const auto queue = queue_.lock();
    if (queue->paused || queue->tasks.empty() || queue->tasks.begin()->first > g_get_monotonic_time()) return;
    task = std::move(queue->tasks.extract(queue->tasks.begin()).mapped());
    schedule(*queue);
  }
  task();
}

bool GlibMainLoop::set_paused(bool paused) {
  const auto queue = queue_.lock();
  const bool was_paused = std::exchange(queue->paused, paused);
  schedule(*queue);
  return was_paused;
}

bool GlibMainLoop::wait_until(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline) {
  const tq_base::ScopeExit resume([this, was_paused = set_paused(true)] { set_paused(was_paused); });
  const tq_base::Owned<GSource, destroy_alarm> alarm(
      attach_alarm([](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr));
  g_source_set_ready_time(alarm.get(), time_after(deadline - std::chrono::steady_clock::now()));
  while (!done() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
  return done();
}

}  // namespace tq_platform::gtk
