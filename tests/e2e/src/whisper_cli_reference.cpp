#include "tq_e2e/whisper_cli_reference.hpp"

#include <chrono>

#include "tq_audio/codec.hpp"
#include "tq_base/process.hpp"
#include "tq_base/unicode.hpp"
#include "tq_stt/quantized_whisper.hpp"
#include "tq_test/check.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_e2e {

ReferenceTranscript whisper_cli_transcript(const std::filesystem::path& model, std::span<const float> samples) {
  const tq_test::TempDir folder;
  const auto wav = folder.write("take.wav", tq_test::must(tq_audio::codec::encode_wav_16khz_mono_i16(samples)));
  std::filesystem::path weights = tq_stt::local::quantized_copy_path(model);
  if (!std::filesystem::exists(weights)) weights = model;
  const tq_base::Command program{"whisper-cli",
                                 {"-m", weights.string(), "-f", wav.string(), "-l", "en", "--no-prints",
                                  "--no-timestamps", "--no-gpu", "-bo", "1", "-bs", "1"}};
  const auto started = std::chrono::steady_clock::now();
  const auto ran = tq_test::must(tq_base::run_process(program));
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
  if (!ran.status.success()) tq_test::abandon(ran.errors);
  return {.text = std::string(tq_base::trim(ran.output)), .ms = took.count()};
}

}  // namespace tq_e2e
