#include "tq_stt/assemblyai.hpp"

#include <format>
#include <functional>

#include "assemblyai/api_session.hpp"
#include "assemblyai/parameters.hpp"
#include "assemblyai/provider_message.hpp"
#include "assemblyai/remote_cleanup.hpp"
#include "http_exchange.hpp"
#include "speech_input.hpp"
#include "tq_base/ascii.hpp"
#include "tq_base/owned.hpp"
#include "tq_base/unicode.hpp"
#include "tq_stt/net.hpp"

namespace tq_stt::assemblyai {
namespace {

using namespace std::chrono_literals;
using tq_security::HttpMethod;
using tq_types::SttAudioInput;
using tq_types::SttTranscriptionResult;
using tq_types::TqError;
using tq_types::TqResult;

constexpr std::size_t kFewestSamples = 2560;
constexpr std::size_t kMaxUploadBytes = 256 << 20;
constexpr std::chrono::milliseconds kInitialPollInterval = 1s;
constexpr std::chrono::milliseconds kMaxPollInterval = 3s;
constexpr int kMaxStatusChecks = 240;

constexpr std::string_view kUploadStage = "audio upload";
constexpr std::string_view kCreateStage = "transcript request";
constexpr std::string_view kStatusStage = "transcript status check";

struct UploadBody {
  std::string upload_url;
  TQ_JSON_RECORD(UploadBody, upload_url)
};

struct TranscriptBody {
  std::optional<std::string> id, status, text, language_code;
  std::optional<float> confidence;
  std::optional<std::string> error;

  bool is_pending() const { return status == "queued" || status == "processing"; }
  TQ_JSON_RECORD(TranscriptBody, id, status, text, language_code, confidence, error)
};

bool is_token_char(char c) { return tq_base::ascii::is_alphanumeric(c) || c == '-' || c == '_'; }

bool is_passing_server_error(int status) { return status == 500 || (status >= 502 && status <= 504); }

std::optional<std::string_view> fault_of_upload_url(std::string_view text, const tq_base::Url& endpoint) {
  if (text.empty() || text.size() > 2048) return "missing or oversized upload_url";
  const auto url = tq_base::Url::parse(text);
  if (!url) return "upload_url is not a URL";
  if (url->has_credentials()) return "upload_url contains credentials";
  const bool stays_here = url->scheme() == "http" && net::is_loopback_url(*url) && net::is_loopback_url(endpoint);
  if (url->scheme() != "https" && !stays_here) return "upload_url is not HTTPS";
  return std::nullopt;
}

/// One call of the engine, from the moment that it has the key.
class Transcription {
 public:
  Transcription(const cloud::CloudClientBase& base, std::string_view key, const SttAudioInput& input,
                tq_base::Clock& clock, std::stop_token stop)
      : base_(base), key_(key), input_(input), api_(base, key, clock, std::move(stop)) {}

  TqResult<SttTranscriptionResult> run(std::string wav, std::vector<std::string> speech_models) const {
    TQ_TRY(const std::string audio_url, upload(std::move(wav)));
    TQ_TRY(const TranscriptBody job, create_job(transcript_request(audio_url, std::move(speech_models), input_)));
    TQ_TRY(const std::string id, validate_transcript_id(job));
    const std::string job_path = "/transcript/" + id;
    const tq_base::ScopeExit cleanup([&] { begin_remote_cleanup(base_, key_, job_path); });

    if (!job.is_pending()) return evaluate(job, kCreateStage);
    TQ_TRY(const TranscriptBody ended, poll(job_path));
    return evaluate(ended, kStatusStage);
  }

 private:
  /// Takes the bytes, so that they are not held while the job runs.
  TqResult<std::string> upload(std::string wav) const {
    TQ_TRY(const std::string reply,
           api_.send_with_retries({HttpMethod::Post, "/upload", kUploadStage, "application/octet-stream", wav}));
    const auto body = tq_base::from_json_text<UploadBody>(reply);
    if (!body) return invalid_response(kUploadStage, "body has no upload_url");
    const auto url = tq_base::trim(body->upload_url);
    if (const auto fault = fault_of_upload_url(url, base_.config.endpoint))
      return invalid_response(kUploadStage, *fault);
    return std::string(url);
  }

  TqResult<TranscriptBody> create_job(const tq_base::Json& request) const {
    TQ_TRY(const std::string reply,
           api_.send_with_retries({HttpMethod::Post, "/transcript", kCreateStage, "application/json", request.dump()}));
    return parse_transcript(reply, kCreateStage);
  }

  TqResult<TranscriptBody> parse_transcript(std::string_view reply, std::string_view stage) const {
    auto job = tq_base::from_json_text<TranscriptBody>(reply);
    if (!job) return invalid_response(stage, "body is not the documented transcript JSON");
    return std::move(*job);
  }

  /// The identifier becomes part of our URLs, so nothing in it may lead elsewhere.
  TqResult<std::string> validate_transcript_id(const TranscriptBody& job) const {
    const auto id = trimmed_text(job.id);
    if (id && id->size() <= 128 && std::ranges::all_of(*id, is_token_char)) return *id;
    return invalid_response(kCreateStage, "missing or malformed transcript id");
  }

  /// Until the job is no longer pending.
  TqResult<TranscriptBody> poll(const std::string& job_path) const {
    auto interval = kInitialPollInterval;
    std::chrono::milliseconds retry_after{};
    std::string last_status = "processing";
    int failures_in_a_row = 0;

    for (int checks = 0; checks < kMaxStatusChecks; ++checks) {
      TQ_CHECK(api_.pause(std::max(interval, std::exchange(retry_after, {})), kStatusStage, last_status));
      const auto reply = api_.send_once({HttpMethod::Get, job_path, kStatusStage});
      if (!reply) {
        if (!reply.error().may_repeat || ++failures_in_a_row > kMaxRetries) return std::unexpected(reply.error().error);
      } else if (reply->is_success()) {
        TQ_TRY(TranscriptBody job, parse_transcript(reply->body, kStatusStage));
        if (!job.is_pending()) return job;
        failures_in_a_row = 0;
        last_status = *job.status;
        interval = std::min(interval * 3 / 2, kMaxPollInterval);
      } else if (reply->status == kTooManyRequests) {
        interval = kMaxPollInterval;
        retry_after = reply->retry_after;
      } else if (!is_passing_server_error(reply->status) || ++failures_in_a_row > kMaxRetries) {
        return api_.http_failure(kStatusStage, *reply);
      }
    }
    return api_.failure(
        std::format("did not finish after {} status checks (last status: {})", kMaxStatusChecks, last_status));
  }

  TqResult<SttTranscriptionResult> evaluate(const TranscriptBody& job, std::string_view stage) const {
    if (job.status == "completed") {
      return SttTranscriptionResult{.text = trimmed_text(job.text).value_or(""),
                                    .detected_language = language_of(job),
                                    .confidence = job.confidence,
                                    .latency_ms = api_.elapsed_ms()};
    }
    if (job.status == "error") {
      const auto reason = sanitize_provider_message(job.error.value_or(""), key_);
      return api_.failure("could not transcribe the audio: " + reason.value_or("no reason was given"));
    }
    std::string status = job.status.value_or("");
    std::erase_if(status, std::not_fn(is_token_char));
    return invalid_response(stage, std::format("unknown transcript status '{}'", status.substr(0, 32)));
  }

  std::optional<std::string> language_of(const TranscriptBody& job) const {
    if (trimmed_text(job.language_code)) return job.language_code;
    return assemblyai_language_code(input_.language).or_else([&] { return input_.language; });
  }

  std::unexpected<TqError> invalid_response(std::string_view stage, std::string_view reason) const {
    return api_.failure(std::format("returned an invalid response during {}: {}", stage, reason));
  }

  const cloud::CloudClientBase& base_;
  std::string_view key_;
  const SttAudioInput& input_;
  ApiSession api_;
};

TqResult<std::string> wav_for_upload(const SttAudioInput& input, std::string_view provider_id) {
  TQ_CHECK(ensure_has_samples(input));
  if (input.samples.size() < kFewestSamples) {
    return std::unexpected(net::provider_error(provider_id, "needs at least 160 ms of audio"));
  }
  TQ_TRY(std::string wav, encode_wav(input));
  if (wav.size() <= kMaxUploadBytes) return wav;
  return std::unexpected(net::provider_error(
      provider_id,
      std::format("upload refused: recording is {} bytes, above the {} byte limit", wav.size(), kMaxUploadBytes)));
}

}  // namespace

TqResult<AssemblyAiStt> AssemblyAiStt::create(cloud::CloudSttConfig config,
                                              std::shared_ptr<const cloud::SecretResolver> resolver,
                                              tq_base::Clock& clock) {
  TQ_CHECK(parse_speech_models(config.provider_id, config.model_name));
  TQ_TRY(AssemblyAiStt engine, CloudEngine::create(std::move(config), std::move(resolver)));
  engine.clock_ = &clock;
  return engine;
}

TqResult<SttTranscriptionResult> AssemblyAiStt::transcribe(const SttAudioInput& input, std::stop_token stop) const {
  return base_.run_cancellable(stop, [&](const std::stop_token& call_stop) -> TqResult<SttTranscriptionResult> {
    TQ_CHECK(base_.ensure_outbound_allowed(call_stop));
    TQ_TRY(std::string wav, wav_for_upload(input, base_.config.provider_id));
    TQ_TRY(auto speech_models, parse_speech_models(base_.config.provider_id, base_.config.model_name));
    TQ_TRY(const auto key, base_.resolve_non_empty_secret());
    return Transcription(base_, key.expose(), input, *clock_, call_stop).run(std::move(wav), std::move(speech_models));
  });
}

}  // namespace tq_stt::assemblyai
