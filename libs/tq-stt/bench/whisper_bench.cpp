#include "tq_audio/codec.hpp"
#include "tq_base/process.hpp"
#include "tq_stt/local.hpp"
#include "tq_test/bench.hpp"
#include "tq_test/check.hpp"
#include "tq_test/sandbox.hpp"
#include "tq_test/whisper_model.hpp"

namespace {

using tq_test::median_ms;
using tq_test::must;

TQ_BENCHMARK(EmbeddedWhisper) {
  const tq_test::TempDir folder;
  const std::vector samples(5 * tq_types::kSpeechSampleRate, 0.1f);
  const std::string model = folder.write("model.bin", tq_test::weightless_whisper_model({.width = 384, .layers = 4}));
  const std::string wav = folder.write("speech.wav", must(tq_audio::codec::encode_wav_16khz_mono_i16(samples)));

  const tq_stt::local::EmbeddedWhisperProvider engine("bench", model, false);
  const tq_base::Command program{
      "whisper-cli",
      {"-m", model, "-f", wav, "-l", "en", "--no-prints", "--no-gpu", "--no-flash-attn", "-bo", "1", "-bs", "1"}};
  const auto run_program = [&] {
    if (const auto ran = must(tq_base::run_process(program)); !ran.status.success()) tq_test::abandon(ran.errors);
  };
  return {.what = "In-process whisper, 5 s, tiny model's shape, against whisper-cli",
          .figure = median_ms(5, [&] { must(engine.transcribe({samples, "en"}, {})); }),
          .reference = median_ms(5, run_program),
          .target = tq_test::at_most_times_reference(1)};
}

}  // namespace
