#include "commands/providers.hpp"

#include <format>

#include "commands/cli_tools.hpp"
#include "commands/cloud_connections.hpp"
#include "tq_base/ascii.hpp"
#include "tq_base/unicode.hpp"

namespace tq_desktop {
namespace {

using tq_types::ProviderConfig;

enum class Slot { FastLlm, DeepLlm, Stt };
TQ_ENUM_NAMES(Slot, "fast_llm", "deep_llm", "stt")

struct ProviderMatrixSnapshot {
  std::vector<ProviderConfig> providers;
  std::string fast_llm_provider_id, deep_llm_provider_id, active_stt_provider_id;
  std::vector<ByokKeyStatus> byok_keys;
  std::vector<DetectedCliInfo> detected_clis;
  std::vector<LocalServerProbe> local_servers;

  TQ_JSON_RECORD(ProviderMatrixSnapshot, providers, fast_llm_provider_id, deep_llm_provider_id, active_stt_provider_id,
                 byok_keys, detected_clis, local_servers)
};

struct SetActiveProviderInput {
  std::string slot;
  std::string provider_kind;
  std::string target_id;
  std::optional<std::string> display_name;

  TQ_JSON_RECORD(SetActiveProviderInput, slot, provider_kind, target_id, display_name)
};

struct Choice {
  std::string id;
  /// The user-defined provider that the choice needs, if any.
  std::optional<ProviderConfig> entry;
};

Choice choice_of(ProviderConfig entry) { return {entry.id, std::move(entry)}; }

ProviderConfig provider_for_server(const KnownServer& server, const std::string& model) {
  return {std::format("{}::{}", tq_base::enum_name(server.kind), model),
          std::format("{} · {}", server.display_name, model),
          ProviderConfig::LocalServer{server.kind, tq_base::Url::parse(server.endpoint).value(), model}};
}

CommandResult<ProviderConfig> provider_for_local_model(const AppState& state, const std::string& model_id) {
  const auto registry = state.model_registry.lock();
  const auto* installed = registry->get(model_id);
  if (!installed) return refuse(std::format("local model '{}' is not installed", model_id));
  return ProviderConfig{model_id, model_id,
                        ProviderConfig::LocalModel{tq_types::LocalEngineKind::LlamaCpp, model_id, installed->local_path,
                                                   "verified", true}};
}

bool can_serve(const ProviderConfig::ByokCloud& cloud, Slot slot) {
  using enum tq_types::CloudProviderKind;
  if (slot == Slot::Stt) return is_speech_only(cloud.kind) || cloud.kind == OpenAi || cloud.kind == Groq;
  const std::string model = tq_base::ascii::lowercased(cloud.model_name);
  return !is_speech_only(cloud.kind) && !model.contains("whisper") && !model.contains("transcribe");
}

CommandResult<Choice> choose_connection(const AppState& state, Slot slot, const std::string& target) {
  // The exact id first: a connection may itself be named like another's id.
  const auto provider = state.find_provider(target).or_else(
      [&] { return state.find_provider(std::string(kCloudProviderPrefix) + target); });
  if (!provider) return refuse("Cloud connection is not configured");
  const auto* cloud = provider->as<ProviderConfig::ByokCloud>();
  if (!cloud) return refuse("Selected connection is not a cloud provider");
  if (!can_serve(*cloud, slot)) return refuse("This provider/model does not support the selected task");
  return Choice{provider->id};
}

CommandResult<Choice> choose(const AppState& state, Slot slot, const std::string& kind, const std::string& target) {
  if (target.empty() && kind != "deterministic") return refuse("target_id must not be empty");
  if (kind == "byok") return choose_connection(state, slot, target);
  if (slot == Slot::Stt)
    return refuse("Select a local speech model from the model list, or a cloud speech connection.");
  if (kind == "deterministic") return Choice{std::string(kBuiltInProviderId)};
  if (kind == "ollama") return choice_of(provider_for_server(kOllama, target));
  if (kind == "lm_studio") return choice_of(provider_for_server(kLmStudio, target));
  if (kind == "local_model") return provider_for_local_model(state, target).transform(choice_of);
  if (kind == "cli") return provider_for_cli(target).transform(choice_of);
  return refuse(std::format("unsupported provider_kind '{}'", kind));
}

std::string& provider_of(ProviderSelection& selection, Slot slot) {
  if (slot == Slot::Stt) return selection.active_stt_provider_id;
  return slot == Slot::FastLlm ? selection.fast_llm_provider_id : selection.deep_llm_provider_id;
}

TqResult<void> assign(AppState& state, Slot slot, const Choice& choice) {
  const std::scoped_lock changing(state.changing.providers);
  TQ_TRY(auto custom, state.load_custom_providers());
  if (choice.entry) {
    std::erase_if(custom, [&](const ProviderConfig& provider) { return provider.id == choice.id; });
    custom.push_back(*choice.entry);
  }
  TQ_CHECK(state.save_custom_providers(custom));
  provider_of(*state.provider_selection.lock(), slot) = choice.id;
  TQ_CHECK(state.persist_provider_selection());
  TQ_CHECK(state.record_audit(tq_types::AuditAction::ContextEvaluated, "provider_routing",
                              std::format("assigned {} -> {}", tq_base::enum_name(slot), choice.id)));
  return {};
}

ProviderMatrixSnapshot list_providers_impl(AppState& state, LocalServers& local_servers) {
  const ProviderSelection selection = state.provider_selection.copy();
  return {.providers = state.providers.copy(),
          .fast_llm_provider_id = selection.fast_llm_provider_id,
          .deep_llm_provider_id = selection.deep_llm_provider_id,
          .active_stt_provider_id = selection.active_stt_provider_id,
          .byok_keys = current_byok_statuses(state),
          .detected_clis = detect_clis_impl(),
          .local_servers = local_servers.last_probes()};
}

CommandResult<ProviderMatrixSnapshot> set_active_provider_impl(AppState& state, LocalServers& local_servers,
                                                               const SetActiveProviderInput& input) {
  using tq_base::trim;
  const auto slot = tq_base::enum_from_name<Slot>(trim(input.slot));
  if (!slot)
    return refuse(
        std::format("unsupported provider slot '{}' (expected 'fast_llm', 'deep_llm', or 'stt')", trim(input.slot)));
  TQ_TRY(auto choice, choose(state, *slot, tq_base::ascii::lowercased(trim(input.provider_kind)),
                             std::string(trim(input.target_id))));
  if (choice.entry && input.display_name) choice.entry->display_name = *input.display_name;
  TQ_CHECK(assign(state, *slot, choice));
  return list_providers_impl(state, local_servers);
}

std::vector<LocalServerProbe> probe_local_servers_impl(AppState& state, LocalServers& local_servers) {
  return local_servers.probe(state.hollin_mode(), state.quitting.get_token());
}

}  // namespace

void add_provider_commands(Dispatcher& dispatcher, AppState& state, LocalServers& local_servers) {
  dispatcher.with().add("detect_clis", detect_clis_impl);
  dispatcher.with(state, local_servers)
      .add("list_providers", list_providers_impl)
      .add("set_active_provider", set_active_provider_impl, "input")
      .add("probe_local_servers", probe_local_servers_impl);
}

}  // namespace tq_desktop
