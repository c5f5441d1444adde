#include "state/transcription.hpp"

#include <charconv>
#include <format>

#include "state/provider_chain.hpp"
#include "tq_stt/assemblyai.hpp"
#include "tq_stt/local.hpp"

namespace tq_desktop {
namespace {

using Transcript = TqResult<tq_types::SttTranscriptionResult>;
using Backend = ResolvedSttBackend;

bool names_a_model(std::span<const std::string> arguments) {
  return std::ranges::any_of(arguments, [](std::string_view argument) {
    return argument == "-m" || argument == "--model" || argument.starts_with("--model=");
  });
}

/// The downloaded whisper model that is active, for a program whose own arguments name none.
std::string model_for(const AppState& state, const Backend::WhisperProgram& program) {
  if (names_a_model(program.extra_args)) return {};
  const auto registry = state.model_registry.lock();
  const auto* model = registry->active_model(tq_types::ModelRole::Stt);
  std::error_code ignored;
  if (!model || model->engine != tq_types::LocalEngineKind::WhisperCpp ||
      !std::filesystem::exists(model->local_path, ignored)) {
    return {};
  }
  return model->local_path;
}

/// One transcription, for each kind of engine.
struct Transcriber {
  AppState& state;
  const Backend& backend;
  const tq_types::SttAudioInput& input;
  std::stop_token stop;

  Transcript operator()(const Backend::EmbeddedWhisper& whisper) const {
    return tq_stt::local::EmbeddedWhisperProvider(backend.engine_id, whisper.model_path, kWhisperUsesGpu,
                                                  state.whisper_models)
        .transcribe(input, stop);
  }

  Transcript operator()(const Backend::WhisperProgram& program) const {
    tq_stt::local::LocalCliWhisperConfig config{.engine_id = backend.engine_id,
                                                .binary_path = program.binary_path,
                                                .model_path = model_for(state, program),
                                                .extra_args = program.extra_args};
    if (program.timeout_secs > 0) config.timeout = std::chrono::seconds(program.timeout_secs);
    TQ_TRY(const auto engine, tq_stt::local::LocalCliWhisperProvider::create(std::move(config)));
    return engine.transcribe(input, stop);
  }

  Transcript operator()(const Backend::WhisperServer& server) const {
    auto transcript = tq_stt::local::LocalHttpWhisperConfig::from_provider_config(
                          {backend.engine_id, backend.label, server}, state.hollin_mode())
                          .and_then(tq_stt::local::LocalHttpWhisperProvider::create)
                          .and_then([&](const auto& engine) { return engine.transcribe(input, stop); });
    return audited(std::move(transcript), "outbound HTTP STT call blocked by Hollin Mode kill switch");
  }

  Transcript operator()(const Backend::Cloud& cloud) const {
    return audited(with_service_of(cloud), "outbound BYOK STT call blocked by Hollin Mode kill switch");
  }

  Transcript operator()(const Backend::UnusableCloud& cloud) const {
    return fail(TqError::ProviderConfig, cloud.explanation);
  }

  Transcript operator()(const Backend::PlatformRecognizer&) const {
    TQ_TRY(auto text, state.bridge->transcribe_pcm16k(input.samples, recognizer_locale(input.language),
                                                      /*require_on_device=*/true));
    return tq_types::SttTranscriptionResult{.text = std::move(text), .detected_language = input.language};
  }

  Transcript with_service_of(const Backend::Cloud& cloud) const {
    using enum tq_types::CloudProviderKind;
    switch (cloud.kind) {
      case OpenAi: return with_service<tq_stt::cloud::OpenAiWhisperStt>(cloud);
      case Groq: return with_service<tq_stt::cloud::GroqWhisperStt>(cloud);
      case Deepgram: return with_service<tq_stt::cloud::DeepgramStt>(cloud);
      case AssemblyAi: return with_service<tq_stt::assemblyai::AssemblyAiStt>(cloud);
      default:
        return fail(TqError::ProviderConfig, std::format("cloud provider {} does not support STT transcription",
                                                         tq_base::enum_debug_name(cloud.kind)));
    }
  }

  template <class Service>
  Transcript with_service(const Backend::Cloud& cloud) const {
    const tq_stt::cloud::CloudSttConfig config{.provider_id = backend.engine_id,
                                               .endpoint = cloud.endpoint,
                                               .model_name = cloud.model_name,
                                               .keychain_ref = cloud.keychain_ref,
                                               .air_gapped = state.hollin_mode()};
    TQ_TRY(auto service, Service::create(config, std::make_shared<KeyStoreSecretResolver>(state.key_store)));
    return std::move(service).with_outbound_gate(std::make_shared<LiveCloudGate>(state)).transcribe(input, stop);
  }

  Transcript audited(Transcript transcript, std::string_view refusal) const {
    if (!transcript && transcript.error().kind == TqError::AirGappedViolation) {
      state.record_audit_or_log(tq_types::AuditAction::AirGapBlockedOutbound, "stt_router", refusal);
    }
    return transcript;
  }
};

std::string_view advice_for(const TqError& error) {
  const auto status = permanent_cloud_stt_http_status(error);
  if (status == 401 || status == 403) return "Check the connection's API key in Models & Providers.";
  if (status || error.kind == TqError::ProviderConfig) return "Check the connection in Models & Providers.";
  return "Try again, or choose another speech engine in Models & Providers.";
}

}  // namespace

Transcript transcribe_captured_audio(AppState& state, const ResolvedSttBackend& backend,
                                     const tq_types::SttAudioInput& input, std::stop_token stop) {
  return std::visit(Transcriber{state, backend, input, std::move(stop)}, backend.engine);
}

TqError explain_cloud_stt_failure(std::string_view label, const TqError& error) {
  if (error.kind != TqError::ProviderConfig && error.kind != TqError::Transcription) return error;
  std::string_view cause = error.message;
  if (cause.ends_with('.')) cause.remove_suffix(1);
  return {error.kind, std::format("{} could not transcribe: {}. {}", label, cause, advice_for(error))};
}

std::optional<int> permanent_cloud_stt_http_status(const TqError& error) {
  static constexpr std::string_view kMarker = "returned HTTP ";
  const std::size_t marker = error.message.find(kMarker);
  if (error.kind != TqError::Transcription || marker == std::string::npos) return std::nullopt;
  const auto digits = std::string_view(error.message).substr(marker + kMarker.size(), 3);
  int status = 0;
  std::from_chars(digits.begin(), digits.end(), status);
  const bool permanent = status >= 300 && status <= 499 && status != 408 && status != 429;
  return permanent ? std::optional(status) : std::nullopt;
}

}  // namespace tq_desktop
