#include "meeting/transcriber.hpp"

#include <format>

#include "state/transcription.hpp"
#include "tq_base/channel.hpp"
#include "tq_base/url.hpp"
#include "tq_base/wipe.hpp"

namespace tq_desktop::meeting {
namespace {

using Transcript = TqResult<MeetingChunkTranscript>;
using Backend = ResolvedSttBackend;

constexpr std::string_view kNoStandIn = "Quelvo did not switch to another speech engine";

class OnDeviceSpeechTranscriber final : public MeetingTranscriber {
 public:
  OnDeviceSpeechTranscriber(std::shared_ptr<tq_os_bridge::DesktopOsBridge> bridge, std::string locale,
                            tq_base::WorkerPool& background, std::optional<std::string> stand_in_notice)
      : bridge_(std::move(bridge)),
        locale_(std::move(locale)),
        background_(background),
        stand_in_notice_(std::move(stand_in_notice)) {}

  bool uses_os_speech_recognizer() const override { return true; }
  std::optional<std::string> stand_in_notice() const override { return stand_in_notice_; }

  Transcript transcribe(std::span<const float> samples, std::stop_token stop) override {
    const auto reply = std::make_shared<Reply>(1);
    // Closed when the task is gone, however it went, so that nobody waits for ever.
    std::shared_ptr<Reply> sender(reply.get(), [reply](Reply* channel) { channel->close(); });
    background_.post([sender = std::move(sender), bridge = bridge_, locale = locale_,
                      copy = tq_base::WipedVector<float>(samples.begin(), samples.end())] {
      sender->send(bridge->transcribe_meeting_chunk(copy, locale));
    });
    return reply->receive(stop).value_or(fail(TqError::Transcription, "the recognizer gave no answer"));
  }

 private:
  using Reply = tq_base::Channel<Transcript>;

  std::shared_ptr<tq_os_bridge::DesktopOsBridge> bridge_;
  std::string locale_;
  tq_base::WorkerPool& background_;
  std::optional<std::string> stand_in_notice_;
};

std::string_view reason_for(int status) {
  if (status == 401 || status == 403) return "its API key was rejected or lacks access";
  return status == 404 ? "its endpoint URL was not found" : "it refused the request";
}

class BackendTranscriber final : public MeetingTranscriber {
 public:
  BackendTranscriber(AppState& state, Backend backend, std::optional<std::string> language, bool non_local)
      : state_(state), backend_(std::move(backend)), language_(std::move(language)), non_local_(non_local) {}

  Transcript transcribe(std::span<const float> samples, std::stop_token stop) override {
    if (non_local_ && state_.hollin_mode()) {
      state_.record_audit_or_log(
          tq_types::AuditAction::AirGapBlockedOutbound, "notetaker",
          "meeting audio was withheld from a non-local speech-to-text engine because Hollin Mode is on");
      return fail(TqError::AirGappedViolation);
    }
    auto heard =
        transcribe_captured_audio(state_, backend_, {samples, language_, load_vocabulary_prompt(state_)}, stop);
    if (heard) return MeetingChunkTranscript{std::move(heard->text), heard->confidence};
    return std::unexpected(backend_.as<Backend::Cloud>() ? explained(heard.error()) : heard.error());
  }

 private:
  TqError explained(const TqError& error) const {
    const auto status = permanent_cloud_stt_http_status(error);
    if (!status) return explain_cloud_stt_failure(backend_.label, error);
    return {TqError::ProviderConfig, std::format("{} could not transcribe the meeting because {} (HTTP {}), and {}. "
                                                 "Check the connection in Models & Providers.",
                                                 backend_.label, reason_for(*status), *status, kNoStandIn)};
  }

  AppState& state_;
  Backend backend_;
  std::optional<std::string> language_;
  bool non_local_;
};

/// Nobody can tell what a program of the user's does with the audio.
bool may_leave_the_machine(const Backend& backend) {
  if (const auto* server = backend.as<Backend::WhisperServer>()) return !tq_base::is_loopback_url(server->endpoint);
  return backend.as<Backend::Cloud>() || backend.as<Backend::WhisperProgram>();
}

std::string no_engine_is_ready(bool hollin_mode, std::string_view locale) {
  if (hollin_mode) {
    return std::format(
        "Hollin Mode is on and no on-device speech-to-text is ready for {}. Download a Whisper model in Models & "
        "Providers to record meetings.",
        locale);
  }
  return std::format(
      "No speech-to-text engine is ready for meetings: on-device recognition is not available for {}. Download a "
      "Whisper model in Models & Providers, or select a cloud speech-to-text provider.",
      locale);
}

}  // namespace

Result<std::unique_ptr<MeetingTranscriber>, std::string> resolve_meeting_transcriber(AppState& state,
                                                                                     tq_base::WorkerPool& background) {
  const bool hollin_mode = state.hollin_mode();
  const auto language = language_hint(state.language_config.copy());
  Backend backend = resolve_stt_backend(state);
  if (const auto* unusable = backend.as<Backend::UnusableCloud>()) return std::unexpected(unusable->explanation);
  if (hollin_mode && backend.as<Backend::Cloud>()) {
    return std::unexpected(
        std::format("Hollin Mode is on, so the selected cloud speech provider {} cannot be used for this meeting, and "
                    "{}. Turn off Hollin Mode, or select a local speech model in Models & Providers.",
                    backend.label, kNoStandIn));
  }

  const bool non_local = may_leave_the_machine(backend);
  if (!backend.as<Backend::PlatformRecognizer>() && !(hollin_mode && non_local))
    return std::make_unique<BackendTranscriber>(state, std::move(backend), language, non_local);

  const std::string locale = recognizer_locale(language);
  if (!state.bridge->on_device_stt_available(locale)) return std::unexpected(no_engine_is_ready(hollin_mode, locale));
  return std::make_unique<OnDeviceSpeechTranscriber>(state.bridge, locale, background, backend.stand_in_notice);
}

}  // namespace tq_desktop::meeting
