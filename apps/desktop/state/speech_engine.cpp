#include "state/speech_engine.hpp"

#include <algorithm>
#include <format>

#include "tq_base/ascii.hpp"
#include "tq_base/unicode.hpp"
#include "tq_pipeline/dictionary.hpp"
#include "tq_storage/repos/personalization.hpp"

namespace tq_desktop {
namespace {

namespace ascii = tq_base::ascii;
using tq_types::CloudProviderKind;
using tq_types::ProviderConfig;

constexpr std::size_t kVocabularyTerms = 200;
constexpr std::size_t kVocabularyChars = 800;

/// A connection's model is often one for text, so each service has a speech model to use instead. Nothing for a
/// service that has no speech.
std::optional<std::string> speech_model_of(const ProviderConfig::ByokCloud& cloud) {
  static constexpr std::string_view kAssemblyAiAliases[] = {"", "universal", "slam-1", "best", "nano"};
  const std::string model(tq_base::trim(cloud.model_name));
  const std::string lower = ascii::lowercased(model);
  switch (cloud.kind) {
    case CloudProviderKind::OpenAi:
      return lower.contains("whisper") || lower.contains("transcribe") ? model : "whisper-1";
    case CloudProviderKind::Groq: return lower.contains("whisper") ? model : "whisper-large-v3-turbo";
    case CloudProviderKind::Deepgram: return model.empty() ? "nova-3" : model;
    case CloudProviderKind::AssemblyAi:
      return std::ranges::contains(kAssemblyAiAliases, lower) ? "assemblyai-stt-3-7" : model;
    default: return std::nullopt;
  }
}

ResolvedSttBackend unusable_cloud(std::string id, std::string_view name, std::string_view why) {
  return {
      std::move(id), std::format("{} (unavailable)", name),
      ResolvedSttBackend::UnusableCloud{std::format("{}. Choose another speech engine in Models & Providers.", why)}};
}

ResolvedSttBackend cloud_engine(const ProviderConfig& provider, ProviderConfig::ByokCloud cloud) {
  const auto model = speech_model_of(cloud);
  if (!model) {
    return unusable_cloud(
        provider.id, provider.display_name,
        std::format("cloud provider {} does not support STT transcription", tq_base::enum_debug_name(cloud.kind)));
  }
  cloud.model_name = *model;
  return {provider.id, provider.display_name, std::move(cloud)};
}

std::optional<ResolvedSttBackend> selected_provider(const AppState& state, const std::string& id) {
  const auto provider = state.find_provider(id);
  if (!provider) {
    if (!id.starts_with(kCloudProviderPrefix)) return std::nullopt;
    const std::string name = id.substr(kCloudProviderPrefix.size());
    return unusable_cloud(id, name, std::format("The cloud speech connection '{}' no longer exists", name));
  }
  if (const auto* cloud = provider->as<ProviderConfig::ByokCloud>()) return cloud_engine(*provider, *cloud);
  if (const auto* server = provider->as<ProviderConfig::LocalServer>())
    return ResolvedSttBackend{id, provider->display_name, *server};
  if (const auto* program = provider->as<ProviderConfig::CliRunner>())
    return ResolvedSttBackend{id, provider->display_name, *program};
  return std::nullopt;
}

struct WhisperModelChoice {
  std::optional<ResolvedSttBackend> backend;
  /// The first chosen model whose file is gone.
  std::optional<std::string> missing;
};

WhisperModelChoice installed_whisper_model(const AppState& state, std::string_view selected_id) {
  const auto registry = state.model_registry.lock();
  WhisperModelChoice choice;
  for (const auto* model : {registry->get(selected_id), registry->active_model(tq_types::ModelRole::Stt)}) {
    if (!model || model->engine != tq_types::LocalEngineKind::WhisperCpp) continue;
    std::error_code ignored;
    if (!std::filesystem::exists(model->local_path, ignored)) {
      if (!choice.missing) choice.missing = model->display_name.empty() ? model->model_id : model->display_name;
      continue;
    }
    choice.backend = ResolvedSttBackend{model->model_id, model->display_name,
                                        ResolvedSttBackend::EmbeddedWhisper{model->local_path}};
    break;
  }
  return choice;
}

}  // namespace

bool runs_here(const tq_types::ModelManifestEntry& model) {
  return model.role == tq_types::ModelRole::Stt && model.engine == tq_types::LocalEngineKind::WhisperCpp;
}

ResolvedSttBackend resolve_stt_backend(const AppState& state) {
  const std::string id(tq_base::trim(state.provider_selection.copy().active_stt_provider_id));
  if (auto provider = selected_provider(state, id)) return std::move(*provider);
  auto whisper = installed_whisper_model(state, id);
  if (whisper.backend) return std::move(*whisper.backend);
  ResolvedSttBackend recognizer{"on_device_speech",
                                std::format("{} (on-device)", state.bridge->phrases().recognizer_name),
                                ResolvedSttBackend::PlatformRecognizer{}};
  if (whisper.missing) recognizer.stand_in_notice = missing_model_notice(*whisper.missing);
  return recognizer;
}

void prepare_stt_backend(AppState& state, const ResolvedSttBackend& backend) {
  if (const auto* whisper = backend.as<ResolvedSttBackend::EmbeddedWhisper>()) {
    state.whisper_models->preload(whisper->model_path, kWhisperUsesGpu);
  }
}

std::string missing_model_notice(std::string_view display_name) {
  // "Whisper Tiny (English)" is "Whisper Tiny" in a sentence.
  const std::string_view name = tq_base::trim(display_name.substr(0, display_name.find(" (")));
  return std::format(
      "The {} file is missing, so the built-in recogniser heard this. Download it again in Models & "
      "Providers.",
      name);
}

std::optional<std::string> load_vocabulary_prompt(const AppState& state) {
  const auto terms =
      state.storage.with_conn([](auto& db) { return tq_storage::DictionaryRepo::list(db, kVocabularyTerms); });
  if (!terms || terms->empty()) return std::nullopt;
  return tq_pipeline::build_vocab_hint(*terms, kVocabularyChars);
}

std::optional<std::string> language_hint(const tq_types::LanguageConfig& language) {
  return language.input_languages.empty() ? std::nullopt : std::optional(language.input_languages.front());
}

std::string recognizer_locale(const std::optional<std::string>& language_hint) {
  const std::string code(tq_base::trim(language_hint.value_or("")));
  const bool unnamed =
      code.empty() || ascii::equals_ignoring_case(code, "auto") || ascii::equals_ignoring_case(code, "en");
  return unnamed ? "en-US" : code;
}

}  // namespace tq_desktop
