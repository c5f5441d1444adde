#include "tq_e2e/whisper_cli_reference.hpp"

#include <chrono>

#include "tq_audio/codec.hpp"
#include "tq_base/files.hpp"
#include "tq_base/process.hpp"
#include "tq_base/strings.hpp"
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
  std::vector<std::string> arguments{"-m", weights.string(), "-f", wav.string(), "-l", "en", "--no-prints", "--no-gpu"};
  // Greedy, as ours; the text goes to a file, which has no timestamps in it.
  arguments.insert(arguments.end(), {"-bo", "1", "-bs", "1", "-otxt", "-of", (folder / "take").string()});
  // As ours, without timestamps only where the take fits Whisper's window: past it they find where the next starts.
  if (samples.size() <= 30UZ * 16'000) arguments.emplace_back("--no-timestamps");
  const tq_base::Command program{"whisper-cli", arguments};
  const auto started = std::chrono::steady_clock::now();
  const auto ran = tq_test::must(tq_base::run_process(program));
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
  if (!ran.status.success()) tq_test::abandon(ran.errors);
  const std::string text = tq_test::must(tq_base::read_file(folder / "take.txt"));
  return {.text = tq_base::join(tq_base::split_whitespace(text), " "), .ms = took.count()};
}

}  // namespace tq_e2e
