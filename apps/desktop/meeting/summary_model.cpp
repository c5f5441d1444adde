#include "meeting/summary_model.hpp"

#include <format>

#include "state/provider_chain.hpp"
#include "tq_base/unicode.hpp"
#include "tq_llm/cli_runner.hpp"
#include "tq_llm/local_server.hpp"

namespace tq_desktop::meeting {
namespace {

using namespace std::chrono_literals;
using tq_types::ProviderConfig;
using Model = std::shared_ptr<const tq_types::LlmProvider>;

constexpr std::chrono::milliseconds kMinServerTimeout = 180s;
constexpr std::chrono::milliseconds kMinCloudTimeout = 120s;
constexpr std::uint32_t kMinCloudTokens = 1500;
constexpr std::string_view kNoModelSelected =
    "No AI model is selected for meeting summaries. Choose a Deep model (for example a local Ollama or LM Studio "
    "model) in Models & Providers.";

struct Refusal {
  std::string text;
  bool hollin_blocked = false;
};

template <class Provider>
Model shared(Provider provider) {
  return std::make_shared<Provider>(std::move(provider));
}

TqResult<Model> build_server(const ProviderConfig& entry, bool hollin_mode, const AppState& state) {
  TQ_TRY(auto config, tq_llm::LocalServerConfig::from_provider_config(entry, hollin_mode));
  config.request_timeout = std::max(config.request_timeout, kMinServerTimeout);
  TQ_TRY(auto server, tq_llm::LocalServerProvider::create(std::move(config)));
  return shared(server.with_outbound_gate(std::make_shared<LiveCloudGate>(state)));
}

TqResult<Model> build_cloud(const ProviderConfig& entry, const AppState& state) {
  TQ_TRY(auto config, tq_llm::ByokCloudConfig::from_provider_config(entry, /*air_gapped=*/false));
  config.request_timeout = std::max(config.request_timeout, kMinCloudTimeout);
  config.max_tokens = std::max(config.max_tokens, kMinCloudTokens);
  TQ_TRY(const auto cloud, tq_llm::ByokCloudProvider::create(
                               std::move(config), std::make_shared<KeyStoreSecretResolver>(state.key_store)));
  return shared(cloud.with_outbound_gate(std::make_shared<LiveCloudGate>(state)));
}

Result<Model, Refusal> build_selected_provider(const ProviderConfig& entry, bool hollin_mode, const AppState& state) {
  using Text = std::format_string<const std::string&>;
  const auto refused = [&](Text text) { return std::unexpected(Refusal{std::format(text, entry.display_name)}); };
  const auto blocked = [&](Text text) {
    return std::unexpected(Refusal{std::format(text, entry.display_name), /*hollin_blocked=*/true});
  };

  if (entry.as<ProviderConfig::LocalServer>()) {
    const auto server = build_server(entry, hollin_mode, state);
    if (!server) return refused("The selected model server ({}) is not configured correctly.");
    if (!hollin_mode || !(*server)->is_remote()) return *server;
    return blocked("Hollin Mode is on and {} is not running on this Mac, so the transcript was not sent to it.");
  }
  if (entry.as<ProviderConfig::CliRunner>()) {
    if (hollin_mode) {
      return blocked(
          "Hollin Mode is on, so the transcript was not passed to the {} command-line tool. Select a local model to "
          "get AI summaries in Hollin Mode.");
    }
    if (auto tool = tq_llm::CliRunnerProvider::from_provider_config(entry)) {
      return shared(tool->with_outbound_gate(std::make_shared<LiveCloudGate>(state)));
    }
    return refused("The selected command-line model ({}) is not available.");
  }
  if (entry.as<ProviderConfig::ByokCloud>()) {
    if (hollin_mode) {
      return blocked(
          "Hollin Mode is on, so the transcript was not sent to {}. Select a local model to get AI summaries in "
          "Hollin Mode.");
    }
    if (const auto cloud = build_cloud(entry, state)) return *cloud;
    return refused("The selected cloud model ({}) is not configured correctly.");
  }
  if (entry.as<ProviderConfig::LocalModel>()) {
    return refused(
        "The downloaded model {} cannot run in this build of Quelvo. Select a local Ollama or LM Studio model for "
        "meeting summaries.");
  }
  return std::unexpected(Refusal{std::string(kNoModelSelected)});
}

class HollinAwareProvider final : public tq_types::LlmProvider {
 public:
  struct Built {
    bool for_hollin_mode = false;
    Model model;
  };

  HollinAwareProvider(const AppState& state, ProviderConfig entry, Built built)
      : state_(state), entry_(std::move(entry)), cache_(std::move(built)) {}

  std::string_view id() const override { return entry_.id; }
  bool is_remote() const override { return entry_.requires_external_network(); }

  TqResult<tq_types::DictationResponse> process_dictation(const tq_types::DictationRequest& request,
                                                          std::stop_token stop) const override {
    TQ_TRY(const Model model, provider_for_current_policy());
    return model->process_dictation(request, stop);
  }

  TqResult<std::string> complete_prompt(std::string_view system_prompt, std::string_view user_prompt,
                                        std::stop_token stop) const override {
    TQ_TRY(const Model model, provider_for_current_policy());
    return model->complete_prompt(system_prompt, user_prompt, stop);
  }

 private:
  TqResult<Model> provider_for_current_policy() const {
    const bool hollin_mode = state_.hollin_mode();
    const auto cache = cache_.lock();
    if (cache->for_hollin_mode == hollin_mode) return cache->model;
    const auto model = build_selected_provider(entry_, hollin_mode, state_);
    if (!model && model.error().hollin_blocked) return fail(TqError::AirGappedViolation);
    if (!model) return fail(TqError::ProviderConfig, model.error().text);
    *cache = {hollin_mode, *model};
    return *model;
  }

  const AppState& state_;
  ProviderConfig entry_;
  mutable tq_base::Guarded<Built> cache_;
};

}  // namespace

SummaryPlan resolve_summary_plan(const AppState& state) {
  const std::string id(tq_base::trim(state.provider_selection.copy().deep_llm_provider_id));
  const auto entry = state.find_provider(id);
  if (!entry || id == kBuiltInProviderId) return std::unexpected(std::string(kNoModelSelected));
  const bool hollin_mode = state.hollin_mode();
  const auto model = build_selected_provider(*entry, hollin_mode, state);
  if (!model) return std::unexpected(model.error().text);
  return SummaryModel{entry->display_name, std::make_shared<HollinAwareProvider>(
                                               state, *entry, HollinAwareProvider::Built{hollin_mode, *model})};
}

}  // namespace tq_desktop::meeting
