#include "pulse/devices.hpp"

#include "tq_base/unicode.hpp"

namespace tq_platform::pulse {
namespace {

bool is_monitor(const pa_source_info& source) { return source.monitor_of_sink != PA_INVALID_INDEX; }
bool is_monitor(const pa_sink_info&) { return false; }

template <class Info>
void collect(pa_context*, const Info* info, int, void* devices) {
  if (!info) return;
  static_cast<std::vector<Device>*>(devices)->push_back({
      .index = info->index,
      .name = info->name,
      .description = tq_base::to_utf8_lossy(info->description ? info->description : ""),
      .sample_spec = info->sample_spec,
      .volume = info->volume,
      .muted = info->mute != 0,
      .is_monitor = is_monitor(*info),
  });
}

template <class Info>
AudioResult<Device> find(Connection& connection, auto ask, const std::string& name) {
  std::vector<Device> found;
  TQ_CHECK(connection.finish(ask(connection.context(), name.c_str(), collect<Info>, &found)));
  if (found.empty()) return std::unexpected(failure_of(PA_ERR_NOENTITY));
  return found.front();
}

}  // namespace

AudioResult<std::vector<Device>> list_sources(Connection& connection) {
  std::vector<Device> sources;
  TQ_CHECK(connection.finish(pa_context_get_source_info_list(connection.context(), collect<pa_source_info>, &sources)));
  return sources;
}

AudioResult<Device> find_source(Connection& connection, const std::string& name) {
  return find<pa_source_info>(connection, pa_context_get_source_info_by_name, name);
}

AudioResult<Device> find_sink(Connection& connection, const std::string& name) {
  return find<pa_sink_info>(connection, pa_context_get_sink_info_by_name, name);
}

}  // namespace tq_platform::pulse
