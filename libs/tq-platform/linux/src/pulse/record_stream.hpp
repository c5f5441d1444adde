#pragma once

#include "pulse/connection.hpp"

namespace tq_platform::pulse {

/// Records one source, or with `default_monitor` whichever sink is the default. It has a connection of its own, so that
/// no question to the server holds up its samples.
class RecordStream final : public AudioStream {
 public:
  RecordStream(std::unique_ptr<Connection> connection, std::string source, AudioFormat format,
               StreamCallbacks callbacks);
  ~RecordStream() override;

  AudioFormat format() const override { return format_; }
  AudioResult<void> start() override;

 private:
  bool is_system_audio() const;
  AudioResult<void> connect();
  AudioResult<void> watch_default_devices();

  void on_samples();
  void on_state_changed();
  void on_defaults_changed();
  void on_default_source(std::string_view name);

  const std::unique_ptr<Connection> connection_;
  const std::string source_;
  const AudioFormat format_;
  const StreamCallbacks callbacks_;

  // Under the connection's lock.
  tq_base::Owned<pa_stream, pa_stream_unref> stream_;
  bool running_ = false;
  std::string default_source_;
};

}  // namespace tq_platform::pulse
