#include "commands/models.hpp"

#include <algorithm>
#include <format>

#include "state/speech_engine.hpp"
#include "tq_base/owned.hpp"
#include "tq_base/unicode.hpp"
#include "tq_models/downloader.hpp"
#include "tq_models/fit.hpp"

namespace tq_desktop {
namespace {

using tq_types::ModelFitStatus;
using tq_types::ModelManifestEntry;
using tq_types::ModelRole;
using OptionalId = std::optional<std::string>;

struct ModelHubItem {
  ModelManifestEntry manifest;
  ModelFitStatus fit_status;
  bool installed = false;
  /// Installed once, but its file is no longer there: deleted, or on a disk that is not mounted.
  bool file_missing = false;
  bool active = false;
  bool sha256_verified = false;
  /// False for a model that no engine here can use, which is listed but not offered.
  bool runs_here = false;
  std::optional<float> download_progress;
  std::optional<std::string> local_path;
  std::optional<tq_base::Timestamp> installed_at;

  TQ_JSON_RECORD(ModelHubItem, manifest, fit_status, installed, file_missing, active, sha256_verified, runs_here,
                 download_progress, local_path, installed_at)
};

struct ModelsSnapshot {
  tq_types::HardwareSpecs hardware;
  std::vector<ModelHubItem> models;
  OptionalId active_stt_model_id, active_fast_llm_model_id, active_deep_llm_model_id, active_embedding_model_id;

  TQ_JSON_RECORD(ModelsSnapshot, hardware, models, active_stt_model_id, active_fast_llm_model_id,
                 active_deep_llm_model_id, active_embedding_model_id)
};

ModelsSnapshot list_models_impl(AppState& state) {
  const tq_models::ModelRegistry registry = state.model_registry.copy();
  const auto progress = state.download_progress.copy();
  const ProviderSelection selection = state.provider_selection.copy();
  const auto selected_or_active = [&](const std::string& id) {
    return id.empty() ? registry.active_model_id(ModelRole::LlmCleanup) : id;
  };

  ModelsSnapshot snapshot{.hardware = state.hardware,
                          .active_stt_model_id = registry.active_model_id(ModelRole::Stt),
                          .active_fast_llm_model_id = selected_or_active(selection.fast_llm_provider_id),
                          .active_deep_llm_model_id = selected_or_active(selection.deep_llm_provider_id),
                          .active_embedding_model_id = registry.active_model_id(ModelRole::Embedding)};
  for (const auto& [manifest, fit_status] : tq_models::fit::evaluate_catalog_fit(state.model_catalog, state.hardware)) {
    ModelHubItem& item = snapshot.models.emplace_back(manifest, fit_status);
    item.active = registry.active_model_id(manifest.role) == manifest.id;
    item.runs_here = runs_here(manifest);
    if (progress.contains(manifest.id)) item.download_progress = progress.at(manifest.id);
    if (const auto* record = registry.get(manifest.id)) {
      std::error_code ignored;
      item.installed = item.sha256_verified = std::filesystem::exists(record->local_path, ignored);
      item.file_missing = !item.installed;
      item.local_path = record->local_path;
      item.installed_at = record->installed_at;
    }
  }
  return snapshot;
}

TqResult<ModelsSnapshot> delete_model_impl(AppState& state, const std::string& model_id) {
  TQ_CHECK(state.model_registry.lock()->delete_model(model_id));
  return list_models_impl(state);
}

CommandResult<ModelsSnapshot> set_active_model_impl(AppState& state, const std::string& role_text,
                                                    const std::string& model_id) {
  const std::string_view name = tq_base::trim(role_text);
  const auto role =
      name == "fast_llm" || name == "deep_llm" ? ModelRole::LlmCleanup : tq_base::enum_from_name<ModelRole>(name);
  if (!role) return refuse(std::format("unsupported model role '{}'", name));

  const std::scoped_lock changing(state.changing.providers);
  TQ_CHECK(state.model_registry.lock()->set_active_model(*role, model_id));
  if (role == ModelRole::Stt || role == ModelRole::LlmCleanup) {
    ProviderSelection selection = state.provider_selection.copy();
    if (name == "stt") selection.active_stt_provider_id = model_id;
    if (name == "fast_llm" || name == "llm_cleanup") selection.fast_llm_provider_id = model_id;
    if (name == "deep_llm" || name == "llm_cleanup") selection.deep_llm_provider_id = model_id;
    state.provider_selection.replace(selection);
    TQ_CHECK(state.persist_provider_selection());
  }
  return list_models_impl(state);
}

std::unexpected<TqError> refuse_in_hollin_mode(AppState& state, const std::string& model_id) {
  state.record_audit_or_log(tq_types::AuditAction::AirGapBlockedOutbound, "model_downloader",
                            std::format("blocked download of model '{}' while Hollin Mode is active", model_id));
  return fail(TqError::AirGappedViolation);
}

CommandResult<void> ensure_it_fits(const ModelManifestEntry& entry, const tq_types::HardwareSpecs& hardware) {
  const ModelFitStatus fit = tq_models::fit::evaluate_model_fit(entry, hardware);
  if (std::holds_alternative<ModelFitStatus::Optimal>(fit.verdict) ||
      std::holds_alternative<ModelFitStatus::TightFit>(fit.verdict))
    return {};
  return refuse(std::format("model '{}' does not fit host hardware: {}", entry.id, fit.debug_text()));
}

/// Holds no lock while it runs. Switching Hollin Mode on ends it at once, stalled or not, and what has arrived is kept
/// for another time.
TqResult<tq_models::DownloadOutcome> download(AppState& state, const ModelManifestEntry& entry) {
  std::stop_source stop;
  const auto stop_download = [&] { stop.request_stop(); };
  const std::stop_callback on_quit(state.quitting.get_token(), stop_download);
  const std::stop_callback on_hollin_mode(state.hollin_switch.token(), stop_download);
  const tq_base::ScopeExit forget_progress([&] { state.download_progress.lock()->erase(entry.id); });
  const auto on_progress = [&](const tq_models::DownloadProgress& progress) {
    if (progress.total_bytes.value_or(0) == 0) return;
    const double percent =
        100.0 * static_cast<double>(progress.downloaded_bytes) / static_cast<double>(*progress.total_bytes);
    (*state.download_progress.lock())[entry.id] = std::min(static_cast<float>(percent), 100.0f);
  };

  const auto destination = state.model_registry.lock()->model_path_for_entry(entry);
  auto outcome = tq_models::ModelDownloader(tq_models::DownloadConfig::online())
                     .download_to_path(entry, destination, on_progress, stop.get_token());
  if (state.hollin_switch.token().stop_requested()) {
    // What came after the switch is not used, even when it was the end of the file.
    std::error_code ignored;
    if (outcome && !outcome->already_present) std::filesystem::remove(outcome->path, ignored);
    return refuse_in_hollin_mode(state, entry.id);
  }
  return outcome;
}

CommandResult<ModelsSnapshot> download_model_impl(AppState& state, const std::string& model_id) {
  const auto entry = std::ranges::find(state.model_catalog, model_id, &ModelManifestEntry::id);
  if (entry == state.model_catalog.end()) return refuse(std::format("unknown model '{}' in curated catalog", model_id));
  if (!runs_here(*entry)) return refuse(std::format("Quelvo has no engine for the model '{}'.", model_id));
  if (state.hollin_mode()) return refuse_in_hollin_mode(state, model_id);
  TQ_CHECK(ensure_it_fits(*entry, state.hardware));
  TQ_TRY(const auto outcome, download(state, *entry));
  const auto record =
      tq_models::InstalledModelRecord::from_manifest(*entry, outcome.path, outcome.size_bytes, state.clock.now());
  {
    // On a copy, so that a failed save leaves the registry as it was.
    const auto registry = state.model_registry.lock();
    tq_models::ModelRegistry changed = *registry;
    TQ_CHECK(changed.register_installed(record));
    *registry = std::move(changed);
  }
  // Made from the file that has just passed its check, while the command returns.
  if (runs_here(*entry)) state.whisper_models->make_quantized_copy(outcome.path, entry->sha256);
  return list_models_impl(state);
}

}  // namespace

void add_model_commands(Dispatcher& dispatcher, AppState& state) {
  dispatcher.with(state)
      .add("list_models", list_models_impl)
      .add("download_model", download_model_impl, "model_id")
      .add("delete_model", delete_model_impl, "model_id")
      .add("set_active_model", set_active_model_impl, "role", "model_id");
}

}  // namespace tq_desktop
