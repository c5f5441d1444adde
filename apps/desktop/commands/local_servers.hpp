#pragma once

#include <stop_token>

#include "tq_base/guarded.hpp"
#include "tq_types/providers.hpp"

namespace tq_desktop {

struct KnownServer {
  tq_types::LocalServerKind kind;
  std::string_view display_name;
  std::string_view endpoint;
  /// A probe must name a model, although it runs none.
  std::string_view probe_model;
};

inline constexpr KnownServer kOllama{tq_types::LocalServerKind::Ollama, "Ollama", "http://localhost:11434",
                                     "qwen2.5:3b-instruct"};
inline constexpr KnownServer kLmStudio{tq_types::LocalServerKind::LmStudio, "LM Studio", "http://localhost:1234/v1",
                                       "local-model"};

struct LocalServerProbe {
  tq_types::LocalServerKind kind{};
  std::string display_name;
  std::string endpoint;
  bool reachable = false;
  std::optional<std::uint64_t> latency_ms;
  std::vector<std::string> models;
  std::optional<std::string> error;

  TQ_JSON_RECORD(LocalServerProbe, kind, display_name, endpoint, reachable, latency_ms, models, error)
};

/// The model servers that users commonly run, and what they last answered. Safe from any thread.
class LocalServers {
 public:
  explicit LocalServers(std::vector<KnownServer> servers = {kOllama, kLmStudio});

  /// Asks each in turn. One that does not answer says so in its entry.
  std::vector<LocalServerProbe> probe(bool hollin_mode, std::stop_token stop);
  /// Before the first probe, all are unreachable.
  std::vector<LocalServerProbe> last_probes() const { return last_.copy(); }

 private:
  const std::vector<KnownServer> servers_;
  tq_base::Guarded<std::vector<LocalServerProbe>> last_;
};

}  // namespace tq_desktop
