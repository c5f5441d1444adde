#include "exports/boundary.hpp"
#include "speech/one_shot.hpp"

using namespace tq_native;

namespace {

struct NativeSttResponse {
  std::string text;
  std::optional<float> confidence;
  TQ_JSON_RECORD(NativeSttResponse, text, confidence)
};

struct NativeMeetingChunkResponse {
  std::string text;
  std::optional<float> confidence;
  bool no_speech = false;
  TQ_JSON_RECORD(NativeMeetingChunkResponse, text, confidence, no_speech)
};

std::string locale_or_default(const char* locale) {
  return borrowed_text(locale && *locale != '\0' ? locale : nullptr, kDefaultLocale);
}

char* refuse(char** error, const std::string& message) {
  store_error(error, message);
  return nullptr;
}

}  // namespace

bool tq_mac_stt_on_device_available(const char* locale) {
  return with_runtime(false, [&](BridgeRuntime& runtime) {
    return runtime.backend.recognizer->support(locale_or_default(locale)) == tq_platform::RecognizerSupport::OnDevice;
  });
}

char* tq_mac_stt_transcribe_pcm16k(const float* samples, size_t count, const char* locale, bool require_on_device,
                                   char** error) {
  clear_error(error);
  return with_runtime<char*>(nullptr, [&](BridgeRuntime& runtime) {
    if (runtime.is_main_thread()) {
      return refuse(error, "tq_mac_stt_transcribe_pcm16k must not be called on the main thread");
    }
    if (!samples || count == 0) return refuse(error, "no audio samples captured");
    const auto heard = run_native_stt(runtime.backend, runtime.background,
                                      {.samples = {samples, count},
                                       .locale = locale_or_default(locale),
                                       .options = {.require_on_device = require_on_device},
                                       .limit = runtime.limits.dictation});
    if (!heard) return refuse(error, heard.error().message);
    return allocate_record(NativeSttResponse{heard->text, heard->confidence});
  });
}

int64_t tq_mac_stt_live_start(const char* locale, const char* microphone, double sample_rate, char** error) {
  clear_error(error);
  return with_runtime<int64_t>(0, [&](BridgeRuntime& runtime) -> int64_t {
    const auto started =
        runtime.live_recognitions.start(locale_or_default(locale), borrowed_text(microphone), sample_rate);
    if (!started) store_error(error, started.error().message);
    return started.value_or(0);
  });
}

bool tq_mac_stt_live_append(int64_t recognition, const float* samples, size_t count) {
  return with_runtime(false, [&](BridgeRuntime& runtime) {
    return runtime.live_recognitions.append(recognition, {samples, samples ? count : 0});
  });
}

char* tq_mac_stt_live_finish(int64_t recognition, char** error) {
  clear_error(error);
  return with_runtime<char*>(nullptr, [&](BridgeRuntime& runtime) {
    if (runtime.is_main_thread()) {
      runtime.live_recognitions.cancel(recognition);
      return refuse(error, "tq_mac_stt_live_finish must not be called on the main thread");
    }
    const auto heard = runtime.live_recognitions.finish(recognition, runtime.limits.dictation);
    if (!heard) return refuse(error, heard.error().message);
    return allocate_record(NativeSttResponse{heard->text, heard->confidence});
  });
}

void tq_mac_stt_live_cancel(int64_t recognition) {
  with_runtime([&](BridgeRuntime& runtime) { runtime.live_recognitions.cancel(recognition); });
}

char* tq_mac_stt_transcribe_meeting_chunk(const float* samples, size_t count, const char* locale, char** error) {
  clear_error(error);
  return with_runtime<char*>(nullptr, [&](BridgeRuntime& runtime) {
    if (runtime.is_main_thread()) {
      return refuse(error, "tq_mac_stt_transcribe_meeting_chunk must not be called on the main thread");
    }
    if (!samples || count == 0) return refuse(error, "no audio samples in meeting chunk");
    const auto heard = run_native_stt(runtime.backend, runtime.background,
                                      {.samples = {samples, count},
                                       .locale = locale_or_default(locale),
                                       .options = {.require_on_device = true, .adds_punctuation = true},
                                       .limit = runtime.limits.meeting_chunk});
    if (!heard && heard.error().no_speech) return allocate_record(NativeMeetingChunkResponse{.no_speech = true});
    if (!heard) return refuse(error, heard.error().message);
    return allocate_record(
        NativeMeetingChunkResponse{heard->text, heard->confidence > 0.0f ? heard->confidence : std::nullopt});
  });
}
