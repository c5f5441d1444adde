#include "native_adapter/ffi.hpp"
#include "native_adapter/native_bridge.hpp"
#include "tq_native/tq_mac.h"

namespace tq_os_bridge::native_adapter {
namespace {

using tq_types::fail;
using tq_types::TqError;

struct SttResp {
  std::string text;
  TQ_JSON_RECORD(SttResp, text)
};

struct ChunkResp {
  std::string text;
  std::optional<float> confidence;
  TQ_JSON_RECORD(ChunkResp, text, confidence)
};

/// `transcribe(locale, error)` makes the native call. The samples are only lent to it, so no copy is left to wipe.
template <class Response>
TqResult<Response> recognize(std::string_view locale, const tq_platform::Phrases& phrases, auto transcribe) {
  TQ_TRY(const std::string c_locale, to_c_string(locale, TqError::Transcription));
  char* error = nullptr;
  const auto reply = take_json_string(transcribe(c_locale.c_str(), &error));
  const auto message = take_json_string(error);
  if (!reply) return fail(TqError::Transcription, message.value_or(phrases.recognizer_name + " recognition failed"));
  auto response = tq_base::from_json_text<Response>(*reply);
  if (!response)
    return fail(TqError::Transcription, "failed to parse native STT response: " + response.error().message);
  return std::move(*response);
}

class NativeLiveTranscription final : public LiveTranscription {
 public:
  NativeLiveTranscription(std::int64_t recognition, const tq_platform::Phrases& phrases)
      : recognition_(recognition), phrases_(phrases) {}
  ~NativeLiveTranscription() override {
    if (!finished_) tq_mac_stt_live_cancel(recognition_);
  }

  void append(std::span<const float> samples) override {
    if (!samples.empty()) tq_mac_stt_live_append(recognition_, samples.data(), samples.size());
  }

  TqResult<std::string> finish() override {
    finished_ = true;
    const auto transcribe = [&](const char*, char** error) { return tq_mac_stt_live_finish(recognition_, error); };
    TQ_TRY(auto response, recognize<SttResp>("", phrases_, transcribe));
    return std::move(response.text);
  }

 private:
  const std::int64_t recognition_;
  const tq_platform::Phrases& phrases_;
  bool finished_ = false;
};

}  // namespace

std::unique_ptr<LiveTranscription> MacNativeOsBridge::start_live_transcription(std::string_view locale,
                                                                               std::string_view microphone,
                                                                               std::uint32_t sample_rate) {
  const auto c_locale = to_c_string(locale);
  const auto c_microphone = to_c_string(microphone);
  if (!c_locale || !c_microphone) return nullptr;
  char* error = nullptr;
  const std::int64_t recognition = tq_mac_stt_live_start(c_locale->c_str(), c_microphone->c_str(), sample_rate, &error);
  static_cast<void>(take_json_string(error));
  if (recognition == 0) return nullptr;
  return std::make_unique<NativeLiveTranscription>(recognition, phrases());
}

TqResult<std::string> MacNativeOsBridge::transcribe_pcm16k(std::span<const float> samples, std::string_view locale,
                                                           bool require_on_device) {
  if (samples.empty()) return fail(TqError::Transcription, "no audio samples captured");
  const auto transcribe = [&](const char* c_locale, char** error) {
    return tq_mac_stt_transcribe_pcm16k(samples.data(), samples.size(), c_locale, require_on_device, error);
  };
  TQ_TRY(auto response, recognize<SttResp>(locale, phrases(), transcribe));
  return std::move(response.text);
}

TqResult<MeetingChunkTranscript> MacNativeOsBridge::transcribe_meeting_chunk(std::span<const float> samples,
                                                                             std::string_view locale) {
  if (samples.empty()) return MeetingChunkTranscript{};
  const auto transcribe = [&](const char* c_locale, char** error) {
    return tq_mac_stt_transcribe_meeting_chunk(samples.data(), samples.size(), c_locale, error);
  };
  TQ_TRY(auto response, recognize<ChunkResp>(locale, phrases(), transcribe));
  return MeetingChunkTranscript{std::move(response.text), response.confidence};
}

bool MacNativeOsBridge::on_device_stt_available(std::string_view locale) {
  const auto c_locale = to_c_string(locale);
  return c_locale && tq_mac_stt_on_device_available(c_locale->c_str());
}

}  // namespace tq_os_bridge::native_adapter
