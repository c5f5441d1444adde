#include "pulse/connection.hpp"

namespace tq_platform::pulse {

AudioFailure failure_of(int error_code) {
  if (error_code == PA_OK) error_code = PA_ERR_UNKNOWN;
  return {std::string("sound server: ") + pa_strerror(error_code), error_code};
}

AudioResult<std::unique_ptr<Connection>> Connection::open(std::chrono::milliseconds time_limit) {
  std::unique_ptr<Connection> connection(new Connection(time_limit));
  TQ_CHECK(connection->connect());
  return connection;
}

AudioResult<void> Connection::connect() {
  if (thread_) context_.reset(pa_context_new(pa_threaded_mainloop_get_api(thread_.get()), "Quelvo"));
  if (!context_ || pa_threaded_mainloop_start(thread_.get()) < 0) return std::unexpected(failure_of(PA_ERR_INTERNAL));

  const std::lock_guard locked(*this);
  pa_context_set_state_callback(
      context(), [](pa_context*, void* self) { static_cast<Connection*>(self)->wake(); }, this);
  if (pa_context_connect(context(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    return std::unexpected(last_failure());
  }
  return await([&] { return pa_context_get_state(context()) == PA_CONTEXT_READY; });
}

Connection::~Connection() {
  if (thread_) pa_threaded_mainloop_stop(thread_.get());
  if (context_) pa_context_disconnect(context());
}

AudioFailure Connection::last_failure() const { return failure_of(pa_context_errno(context())); }

AudioResult<void> Connection::await(const std::function<bool()>& done) {
  struct Alarm {
    Connection* connection;
    bool rang = false;
  } alarm{this};
  const auto ring = [](pa_mainloop_api*, pa_time_event*, const timeval*, void* data) {
    static_cast<Alarm*>(data)->rang = true;
    static_cast<Alarm*>(data)->connection->wake();
  };
  const pa_usec_t deadline = pa_rtclock_now() + std::chrono::microseconds(time_limit_).count();
  pa_time_event* timer = pa_context_rttime_new(context(), deadline, ring, &alarm);
  const tq_base::ScopeExit free_timer([&] { pa_threaded_mainloop_get_api(thread_.get())->time_free(timer); });

  while (is_alive()) {
    if (done()) return {};
    if (alarm.rang) return std::unexpected(failure_of(PA_ERR_TIMEOUT));
    pa_threaded_mainloop_wait(thread_.get());
  }
  return std::unexpected(last_failure());
}

AudioResult<void> Connection::finish(pa_operation* request) {
  const tq_base::Owned<pa_operation, pa_operation_unref> owned(request);
  if (!request) return std::unexpected(last_failure());
  const auto has_ended = [&] { return pa_operation_get_state(request) != PA_OPERATION_RUNNING; };
  pa_operation_set_state_callback(
      request, [](pa_operation*, void* self) { static_cast<Connection*>(self)->wake(); }, this);
  const auto result = await(has_ended);
  if (!has_ended()) pa_operation_cancel(request);
  return result;
}

AudioResult<void> Connection::command(
    const std::function<pa_operation*(pa_context*, pa_context_success_cb_t, void*)>& send) {
  bool succeeded = false;
  const auto note = [](pa_context*, int success, void* data) { *static_cast<bool*>(data) = success != 0; };
  TQ_CHECK(finish(send(context(), note, &succeeded)));
  if (!succeeded) return std::unexpected(last_failure());
  return {};
}

AudioResult<void> Server::revive(std::unique_ptr<Connection>& connection) const {
  if (connection) {
    const std::lock_guard locked(*connection);
    if (connection->is_alive()) return {};
  }
  TQ_TRY(connection, Connection::open(time_limit_));
  return {};
}

}  // namespace tq_platform::pulse
