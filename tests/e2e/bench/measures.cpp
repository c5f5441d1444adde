#include "measures.hpp"

#include <format>
#include <thread>

#include "tq_audio/codec.hpp"
#include "tq_base/log.hpp"
#include "tq_base/process.hpp"
#include "tq_stt/quantized_whisper.hpp"
#include "tq_test/check.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_e2e::bench {

Release release_to_text(UserDesktop& desktop, DrivenApp& app, tq_desktop_rig::TargetApp& editor,
                        const tq_desktop_rig::Sound& take, std::chrono::milliseconds limit) {
  const std::string before = editor.text();
  desktop.dictate(take);
  const auto released = Clock::now();
  // Asked without a pause, the editor and this loop would take a core from the engine that they wait for.
  while (editor.text() == before && ms_since(released) < static_cast<double>(limit.count()))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Release release{.ms = ms_since(released)};
  release.record = app.next_event("tq://dictation-result")["dictation"]["record"];
  tq_base::log::error("bench",
                      std::format("release to text {:.0f} ms, of which the history counts {} ms; {} ms heard as {}",
                                  release.ms, release.record["total_latency_ms"].dump(),
                                  release.record["audio_duration_ms"].dump(), release.record["raw_transcript"].dump()));
  return release;
}

std::filesystem::path loaded_weights(const std::filesystem::path& model) {
  const std::filesystem::path copy = tq_stt::local::quantized_copy_path(model);
  return std::filesystem::exists(copy) ? copy : model;
}

ProgramRun whisper_program(const std::filesystem::path& weights, const tq_desktop_rig::Sound& take) {
  const tq_test::TempDir folder;
  const std::string wav =
      folder.write("take.wav", tq_test::must(tq_audio::codec::encode_wav_16khz_mono_i16(take.samples)));
  const tq_base::Command program{"whisper-cli",
                                 {"-m", weights.string(), "-f", wav, "-l", "en", "--no-prints", "--no-timestamps",
                                  "--no-gpu", "-bo", "1", "-bs", "1"}};
  const auto started = Clock::now();
  const auto ran =
      tq_test::must(tq_base::run_process(program, {.limit = tq_base::WaitLimit::within(std::chrono::minutes(5))}));
  const double ms = ms_since(started);
  if (!ran.status.success()) tq_test::abandon(ran.errors);
  return {.ms = ms, .words = std::string(ran.output)};
}

}  // namespace tq_e2e::bench
