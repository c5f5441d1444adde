#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>
#include <functional>

#include "tq_base/guarded.hpp"
#include "tq_base/owned.hpp"
#include "tq_platform/audio_capture.hpp"

namespace tq_platform::pulse {

/// One connection to the sound server, with the thread that runs its callbacks. Every use of it, and of its streams,
/// needs its lock, which callbacks already hold.
class Connection {
 public:
  static AudioResult<std::unique_ptr<Connection>> open(std::chrono::milliseconds time_limit);
  ~Connection();

  void lock() { pa_threaded_mainloop_lock(thread_.get()); }
  void unlock() { pa_threaded_mainloop_unlock(thread_.get()); }

  pa_context* context() const { return context_.get(); }
  bool is_alive() const { return PA_CONTEXT_IS_GOOD(pa_context_get_state(context())); }
  AudioFailure last_failure() const;

  /// Gives up the lock until `done` holds, looking again at each `wake`.
  AudioResult<void> await(const std::function<bool()>& done);
  void wake() { pa_threaded_mainloop_signal(thread_.get(), 0); }

  /// Takes over a request and waits for its end. Its callback never runs afterwards.
  AudioResult<void> finish(pa_operation* request);

  /// Waits for a request that only succeeds or fails. `send` gets the context, the callback and its data.
  AudioResult<void> command(const std::function<pa_operation*(pa_context*, pa_context_success_cb_t, void*)>& send);

 private:
  explicit Connection(std::chrono::milliseconds time_limit) : time_limit_(time_limit) {}
  AudioResult<void> connect();

  const std::chrono::milliseconds time_limit_;
  tq_base::Owned<pa_threaded_mainloop, pa_threaded_mainloop_free> thread_{pa_threaded_mainloop_new()};
  tq_base::Owned<pa_context, pa_context_unref> context_;
};

/// A connection for questions and commands, made when it is needed and again when it has broken.
class Server {
 public:
  explicit Server(std::chrono::milliseconds time_limit) : time_limit_(time_limit) {}

  /// Runs `work`, which gives an `AudioResult`, with the connection locked.
  template <class Work>
  std::invoke_result_t<Work, Connection&> with(Work work) {
    const auto connection = connection_.lock();
    TQ_CHECK(revive(*connection));
    const std::lock_guard locked(**connection);
    return work(**connection);
  }

 private:
  AudioResult<void> revive(std::unique_ptr<Connection>& connection) const;

  const std::chrono::milliseconds time_limit_;
  tq_base::Guarded<std::unique_ptr<Connection>> connection_;
};

AudioFailure failure_of(int error_code);

}  // namespace tq_platform::pulse
