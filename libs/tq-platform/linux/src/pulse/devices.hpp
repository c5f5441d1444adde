#pragma once

#include "pulse/connection.hpp"

namespace tq_platform::pulse {

inline constexpr const char* default_source = "@DEFAULT_SOURCE@";
inline constexpr const char* default_sink = "@DEFAULT_SINK@";
inline constexpr const char* default_monitor = "@DEFAULT_MONITOR@";

/// A source or a sink.
struct Device {
  std::uint32_t index = 0;
  std::string name;
  std::string description;
  pa_sample_spec sample_spec{};
  pa_cvolume volume{};
  bool muted = false;
  /// A source that records what a sink plays. The server falls back on one when there is no microphone.
  bool is_monitor = false;
};

AudioResult<std::vector<Device>> list_sources(Connection& connection);
/// By name, or by index in decimal.
AudioResult<Device> find_source(Connection& connection, const std::string& name);
AudioResult<Device> find_sink(Connection& connection, const std::string& name);

}  // namespace tq_platform::pulse
