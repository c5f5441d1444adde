#include "pulse/record_stream.hpp"

#include "pulse/devices.hpp"

namespace tq_platform::pulse {
namespace {

constexpr pa_usec_t block_duration = 20 * PA_USEC_PER_MSEC;

RecordStream& stream_of(void* self) { return *static_cast<RecordStream*>(self); }

void forget(pa_operation* request) {
  if (request) pa_operation_unref(request);
}

}  // namespace

RecordStream::RecordStream(std::unique_ptr<Connection> connection, std::string source, AudioFormat format,
                           StreamCallbacks callbacks)
    : connection_(std::move(connection)),
      source_(std::move(source)),
      format_(format),
      callbacks_(std::move(callbacks)) {}

RecordStream::~RecordStream() {
  const std::lock_guard locked(*connection_);
  running_ = false;
  // This ends the stream and cancels every request that still points here.
  pa_context_disconnect(connection_->context());
  stream_.reset();
}

bool RecordStream::is_system_audio() const { return source_ == default_monitor; }

AudioResult<void> RecordStream::start() {
  const std::lock_guard locked(*connection_);
  if (running_) return {};
  TQ_CHECK(watch_default_devices());
  TQ_CHECK(connect());
  running_ = true;
  return {};
}

AudioResult<void> RecordStream::connect() {
  const pa_sample_spec samples{PA_SAMPLE_FLOAT32NE, format_.sample_rate, static_cast<std::uint8_t>(format_.channels)};
  if (!pa_sample_spec_valid(&samples)) return std::unexpected(failure_of(PA_ERR_INVALID));
  pa_channel_map channels;
  pa_channel_map_init_extend(&channels, samples.channels, PA_CHANNEL_MAP_DEFAULT);
  stream_.reset(
      pa_stream_new(connection_->context(), is_system_audio() ? "System audio" : "Microphone", &samples, &channels));
  if (!stream_) return std::unexpected(connection_->last_failure());

  pa_stream* stream = stream_.get();
  pa_stream_set_state_callback(stream, [](pa_stream*, void* self) { stream_of(self).on_state_changed(); }, this);
  pa_stream_set_read_callback(stream, [](pa_stream*, std::size_t, void* self) { stream_of(self).on_samples(); }, this);
  pa_stream_set_moved_callback(stream, [](pa_stream*, void* self) { stream_of(self).on_defaults_changed(); }, this);

  constexpr auto any = static_cast<std::uint32_t>(-1);
  const pa_buffer_attr buffer{any, any, any, any,
                              static_cast<std::uint32_t>(pa_usec_to_bytes(block_duration, &samples))};
  // Left to itself, the server answers an unplugged microphone by silently recording something else.
  const int flags = PA_STREAM_ADJUST_LATENCY | (is_system_audio() ? 0 : PA_STREAM_DONT_MOVE);
  if (pa_stream_connect_record(stream, source_.c_str(), &buffer, static_cast<pa_stream_flags_t>(flags)) < 0) {
    return std::unexpected(connection_->last_failure());
  }
  TQ_CHECK(connection_->await([&] { return pa_stream_get_state(stream) != PA_STREAM_CREATING; }));
  if (pa_stream_get_state(stream) != PA_STREAM_READY) return std::unexpected(connection_->last_failure());
  return {};
}

AudioResult<void> RecordStream::watch_default_devices() {
  default_source_ = find_source(*connection_, default_source).value_or(Device{}).name;
  pa_context_set_subscribe_callback(
      connection_->context(),
      [](pa_context*, pa_subscription_event_type_t, std::uint32_t, void* self) {
        stream_of(self).on_defaults_changed();
      },
      this);
  return connection_->command([](pa_context* context, auto done, void* data) {
    return pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SERVER, done, data);
  });
}

void RecordStream::on_samples() {
  const void* data = nullptr;
  std::size_t size = 0;
  while (running_ && pa_stream_peek(stream_.get(), &data, &size) == 0 && size > 0) {
    // A size without data is a hole in the recording.
    if (data && callbacks_.on_block) callbacks_.on_block({format_, {static_cast<const std::byte*>(data), size}});
    pa_stream_drop(stream_.get());
  }
}

void RecordStream::on_state_changed() {
  connection_->wake();
  if (!running_ || pa_stream_get_state(stream_.get()) != PA_STREAM_FAILED) return;
  running_ = false;
  if (callbacks_.on_error) {
    callbacks_.on_error(connection_->is_alive() ? "the device was disconnected" : connection_->last_failure().message);
  }
  if (!is_system_audio() && callbacks_.on_device_changed) callbacks_.on_device_changed();
}

void RecordStream::on_defaults_changed() {
  if (!running_) return;
  if (is_system_audio()) {
    forget(pa_context_move_source_output_by_name(connection_->context(), pa_stream_get_index(stream_.get()),
                                                 default_monitor, nullptr, nullptr));
    return;
  }
  const auto answer = [](pa_context*, const pa_server_info* server, void* self) {
    if (server && server->default_source_name) stream_of(self).on_default_source(server->default_source_name);
  };
  forget(pa_context_get_server_info(connection_->context(), answer, this));
}

void RecordStream::on_default_source(std::string_view name) {
  if (!running_ || name == default_source_) return;
  default_source_ = name;
  if (callbacks_.on_device_changed) callbacks_.on_device_changed();
}

}  // namespace tq_platform::pulse
