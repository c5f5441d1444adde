#include "commands/local_servers.hpp"

#include "state/command_error.hpp"
#include "tq_base/ascii.hpp"
#include "tq_base/clock.hpp"
#include "tq_llm/local_server.hpp"

namespace tq_desktop {
namespace {

using namespace std::chrono_literals;

LocalServerProbe unprobed(const KnownServer& server) {
  return {server.kind, std::string(server.display_name), std::string(server.endpoint)};
}

TqResult<void> ask(const KnownServer& server, bool hollin_mode, const std::stop_token& stop, LocalServerProbe& probe) {
  TQ_TRY(const auto provider,
         tq_llm::LocalServerProvider::create({.id = tq_base::ascii::lowercased(server.display_name),
                                              .display_name = probe.display_name,
                                              .kind = server.kind,
                                              .endpoint = tq_base::Url::parse(server.endpoint).value_or({}),
                                              .model_name = std::string(server.probe_model),
                                              .connect_timeout = 600ms,
                                              .request_timeout = 900ms,
                                              .air_gapped = hollin_mode}));
  const auto started = tq_base::system_clock().instant();
  TQ_TRY(const auto models, provider.discover_models(stop));
  probe.reachable = true;
  probe.latency_ms = tq_base::system_clock().elapsed_ms_since(started);
  for (const auto& model : models) probe.models.push_back(model.name);
  return {};
}

}  // namespace

LocalServers::LocalServers(std::vector<KnownServer> servers) : servers_(std::move(servers)) {
  for (const KnownServer& server : servers_) last_.lock()->push_back(unprobed(server));
}

std::vector<LocalServerProbe> LocalServers::probe(bool hollin_mode, std::stop_token stop) {
  std::vector<LocalServerProbe> probes;
  for (const KnownServer& server : servers_) {
    LocalServerProbe& probe = probes.emplace_back(unprobed(server));
    if (const auto asked = ask(server, hollin_mode, stop, probe); !asked)
      probe.error = CommandError(asked.error()).message();
  }
  last_.replace(probes);
  return probes;
}

}  // namespace tq_desktop
