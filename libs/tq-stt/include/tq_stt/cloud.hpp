#pragma once

#include <chrono>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "tq_base/either_stop.hpp"
#include "tq_base/url.hpp"
#include "tq_types/secret.hpp"
#include "tq_types/stt_provider.hpp"

namespace tq_security {
class HttpClient;
}

/// Speech services reached with the user's own key. No error text holds a key, a URL or a reply's body, and a refusal
/// by the service always reads "returned HTTP " and its status.
namespace tq_stt::cloud {

struct CloudSttConfig {
  std::string provider_id;
  /// The service's base, with or without its "/v1".
  tq_base::Url endpoint;
  std::string model_name;
  tq_types::KeychainRef keychain_ref;
  std::chrono::milliseconds connect_timeout = std::chrono::seconds(5);
  std::chrono::milliseconds request_timeout = std::chrono::seconds(60);
  /// Hollin Mode at the moment when the engine is built.
  bool air_gapped = false;
  /// Asks the service neither to keep the audio nor to train on it.
  bool zero_data_retention = true;
};

/// Hollin Mode as it is now. Asked before the key is read, and again before each request.
class OutboundGate {
 public:
  virtual ~OutboundGate() = default;
  virtual bool outbound_blocked() const = 0;
  /// Stopped while calls are blocked, and from the moment they become so, which ends the transcriptions under way.
  /// This one never stops.
  virtual std::stop_token when_blocked() const { return {}; }
};

class SecretResolver {
 public:
  virtual ~SecretResolver() = default;
  /// Its error reaches the engine's caller unchanged.
  virtual tq_types::TqResult<tq_types::EphemeralSecret> resolve_secret(const tq_types::KeychainRef& ref) const = 0;
};

/// What every cloud engine holds, and the guards that it passes before it sends.
struct CloudClientBase {
  CloudSttConfig config;
  std::shared_ptr<const tq_security::HttpClient> http;
  std::shared_ptr<const SecretResolver> secret_resolver;
  std::shared_ptr<const OutboundGate> outbound_gate;

  static tq_types::TqResult<CloudClientBase> create(CloudSttConfig config,
                                                    std::shared_ptr<const SecretResolver> secret_resolver);

  tq_types::TqResult<void> ensure_outbound_allowed(const std::stop_token& stop) const;

  /// Runs `transcription` with a stop token that also follows the gate: closing the gate ends it, and what it gives
  /// after that is refused, as Hollin Mode refuses a call.
  template <class Transcription>
  tq_types::TqResult<tq_types::SttTranscriptionResult> run_cancellable(const std::stop_token& stop,
                                                                       Transcription&& transcription) const {
    const std::stop_token blocked = outbound_gate ? outbound_gate->when_blocked() : std::stop_token();
    const tq_base::EitherStop either(stop, blocked);
    auto result = std::forward<Transcription>(transcription)(either.token());
    if (blocked.stop_requested()) return tq_types::fail(tq_types::TqError::AirGappedViolation);
    return result;
  }
  /// The key as it is stored, untrimmed.
  tq_types::TqResult<tq_types::EphemeralSecret> resolve_non_empty_secret() const;
};

/// Gives each engine the same two steps: `TQ_TRY(auto engine, DeepgramStt::create(config, keys));` and then
/// `std::move(engine).with_outbound_gate(gate)`.
template <class Engine>
class CloudEngine : public tq_types::SttProvider {
 public:
  static tq_types::TqResult<Engine> create(CloudSttConfig config, std::shared_ptr<const SecretResolver> resolver) {
    Engine engine;
    TQ_TRY(engine.base_, CloudClientBase::create(std::move(config), std::move(resolver)));
    return engine;
  }

  Engine with_outbound_gate(std::shared_ptr<const OutboundGate> gate) && {
    base_.outbound_gate = std::move(gate);
    return static_cast<Engine&&>(*this);
  }

 protected:
  CloudEngine() = default;

  CloudClientBase base_;
};

/// Any service with OpenAI's "/v1/audio/transcriptions".
class OpenAiWhisperStt final : public CloudEngine<OpenAiWhisperStt> {
 public:
  tq_types::TqResult<tq_types::SttTranscriptionResult> transcribe(const tq_types::SttAudioInput& input,
                                                                  std::stop_token stop) const override;
};

/// Groq speaks the same protocol, at its own base.
using GroqWhisperStt = OpenAiWhisperStt;

class DeepgramStt final : public CloudEngine<DeepgramStt> {
 public:
  tq_types::TqResult<tq_types::SttTranscriptionResult> transcribe(const tq_types::SttAudioInput& input,
                                                                  std::stop_token stop) const override;
};

/// Cuts at line feeds, commas and semicolons; trims, and drops what is empty.
std::vector<std::string_view> split_dictionary_terms(std::string_view text);

}  // namespace tq_stt::cloud
