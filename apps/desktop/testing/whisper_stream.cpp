#include "testing/whisper_stream.hpp"

#include "dictation/loudness.hpp"
#include "dictation/stretch_hearing.hpp"
#include "dictation/take_stream.hpp"
#include "tq_test/check.hpp"

namespace tq_desktop {
namespace {

/// The pause watch's block, and the quiet that it counts as a pause.
constexpr std::size_t kBlock = 320;
constexpr std::size_t kPause = 4 * kBlock;

}  // namespace

std::string streamed_by_whisper(const tq_stt::local::EmbeddedWhisperProvider& whisper, std::span<const float> samples) {
  TakeStream stream(
      [whisper](const TakeStream::Stretch& stretch, std::stop_token stop) -> CommandResult<TakeStream::Transcript> {
        const tq_types::SttAudioInput input{.samples = stretch.speech,
                                            .language = "en",
                                            .prompt = whisper_prompt(std::nullopt, stretch.said_before),
                                            .goes_on = stretch.goes_on};
        TQ_TRY(auto heard, whisper.transcribe(input, stop));
        return TakeStream::Transcript{"whisper", std::move(heard)};
      });
  std::size_t handed_on = 0;
  bool has_sounded = false;
  for (std::size_t end = kBlock; end <= samples.size(); end += kBlock) {
    has_sounded |= !is_quiet(samples.subspan(end - kBlock, kBlock), tq_types::kSpeechSampleRate);
    if (!has_sounded || end < kPause || !is_quiet(samples.subspan(end - kPause, kPause), tq_types::kSpeechSampleRate))
      continue;
    has_sounded = false;
    stream.append(samples.subspan(handed_on, end - handed_on));
    handed_on = end;
    stream.heard_pause();
    if (!tq_test::eventually([&] { return !stream.is_running(); })) tq_test::abandon("a run never ended");
  }
  stream.append(samples.subspan(handed_on));
  return tq_test::must(stream.finish()).text;
}

}  // namespace tq_desktop
