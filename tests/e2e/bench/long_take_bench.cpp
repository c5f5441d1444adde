#include <algorithm>
#include <csignal>
#include <format>
#include <thread>

#include "measures.hpp"
#include "tq_audio/codec.hpp"
#include "tq_base/files.hpp"
#include "tq_base/log.hpp"
#include "tq_base/process.hpp"
#include "tq_e2e/driven_app.hpp"
#include "tq_e2e/installed_whisper.hpp"
#include "tq_e2e/user_desktop.hpp"
#include "tq_stt/quantized_whisper.hpp"
#include "tq_test/bench.hpp"
#include "tq_test/busy_cores.hpp"
#include "tq_test/check.hpp"
#include "tq_test/real_speech.hpp"

// Takes longer than a breath: a minute and more read aloud, and a dictation with pauses on a machine that builds.
namespace tq_e2e {
namespace {

using namespace std::chrono_literals;
using tq_desktop_rig::Sound;
using tq_desktop_rig::TargetApp;
using namespace bench;

constexpr std::size_t kRate = 16'000;
/// A user lets go a little after the last word.
constexpr auto kHeldAfter = 400ms;
constexpr auto kMemorySettles = 20s;

std::size_t samples_in(std::chrono::milliseconds span) { return kRate * span.count() / 1000; }

/// What was said, and the sound of it.
struct Script {
  Sound sound;
  std::string words;

  void say(const tq_test::Recording& recording) {
    sound.samples.append_range(recording.samples);
    words += (words.empty() ? "" : " ") + recording.words;
  }
  void pause(std::chrono::milliseconds span) { sound.samples.resize(sound.samples.size() + samples_in(span)); }
  double seconds() const { return static_cast<double>(sound.samples.size()) / kRate; }
};

/// The real recordings joined twice, with 0.4 s of quiet between them: over a minute.
Script read_aloud() {
  Script script;
  script.pause(250ms);
  for (int round = 0; round < 2; ++round) {
    for (const auto& recording : tq_test::real_recordings()) {
      script.say(recording);
      script.pause(400ms);
    }
  }
  return script;
}

/// Thirteen recordings with a pause after each of the first twelve, as a user thinks between sentences.
Script dictated_with_pauses() {
  const auto& recordings = tq_test::real_recordings();
  Script script;
  script.pause(250ms);
  for (std::size_t index = 0; index < 13; ++index) {
    script.say(recordings[index % recordings.size()]);
    script.pause(index < 12 ? 600ms : kHeldAfter);
  }
  return script;
}

double percent(std::size_t part, std::size_t whole) { return 100.0 * static_cast<double>(part) / whole; }

/// Quelvo with whisper base installed as a download installs it, and kept loaded by a take first, as a user has it.
struct WhisperDesktop {
  WhisperDesktop() {
    app.collect("tq://dictation-result");
    Script first;
    first.pause(250ms);
    first.say(tq_test::real_recordings().front());
    first.pause(kHeldAfter);
    release_to_text(first);
  }

  struct Heard {
    double release_to_text_ms = 0;
    std::string text;
  };

  Heard release_to_text(const Script& script) {
    const std::string before = editor.text();
    desktop.dictate(script.sound);
    const auto released = Clock::now();
    // Asked without a pause, the editor and this loop would take a core from the engine that they wait for.
    while (editor.text() == before && ms_since(released) < 120'000) std::this_thread::sleep_for(5ms);
    const double waited = ms_since(released);
    const Json result = app.next_event("tq://dictation-result");
    Heard heard{waited, std::string(*result["dictation"]["record"]["raw_transcript"].as_string())};
    tq_base::log::error(
        "bench", std::format("{:.1f} s take: release to text {:.0f} ms, {} of {} words wrong", script.seconds(), waited,
                             tq_test::word_errors(script.words, heard.text), tq_test::word_count(script.words)));
    return heard;
  }

  /// Proportional, of the main process alone: the web view's processes hold no speech.
  double memory_mb() {
    const int pid = app.program().pid();
    const std::string facts = tq_base::read_file(std::format("/proc/{}/smaps_rollup", pid)).value_or("");
    const auto at = facts.find("\nPss:");
    if (at == std::string::npos) tq_test::abandon("Quelvo's memory can't be read");
    return std::stod(facts.substr(at + 5)) / 1024;
  }

  UserDesktop desktop;
  const std::filesystem::path model = [] {
    auto installed =
        install_trained_whisper_model("openai/whisper-base", "whisper-base", "Whisper Base (99+ Languages)");
    if (!installed) tq_test::abandon(installed.error());
    return *installed;
  }();
  DrivenApp app{{"--autostart"}};
  TargetApp editor;
};

struct ReadAloud {
  double ours_ms = 0, program_ms = 0;
  double ours_errors = 0, program_errors = 0;
  std::size_t words = 0;
  double seconds = 0;
};

/// Ours through the whole program, and whisper-cli with the same weights on the whole file.
const ReadAloud& read_aloud_figures() {
  static const ReadAloud figures = [] {
    const Script script = read_aloud();
    WhisperDesktop quelvo;
    const auto heard = quelvo.release_to_text(script);

    const tq_test::TempDir folder;
    const std::string wav =
        folder.write("take.wav", tq_test::must(tq_audio::codec::encode_wav_16khz_mono_i16(script.sound.samples)));
    std::filesystem::path weights = tq_stt::local::quantized_copy_path(quelvo.model);
    if (!std::filesystem::exists(weights)) weights = quelvo.model;
    const tq_base::Command program{"whisper-cli",
                                   {"-m", weights.string(), "-f", wav, "-l", "en", "--no-prints", "--no-timestamps",
                                    "--no-gpu", "-bo", "1", "-bs", "1"}};
    const auto started = Clock::now();
    const auto ran = tq_test::must(tq_base::run_process(program));
    const double program_ms = ms_since(started);
    if (!ran.status.success()) tq_test::abandon(ran.errors);

    const std::size_t words = tq_test::word_count(script.words);
    return ReadAloud{.ours_ms = heard.release_to_text_ms,
                     .program_ms = program_ms,
                     .ours_errors = percent(tq_test::word_errors(script.words, heard.text), words),
                     .program_errors = percent(tq_test::word_errors(script.words, ran.output), words),
                     .words = words,
                     .seconds = script.seconds()};
  }();
  return figures;
}

TQ_BENCHMARK(LongTakeReleaseToText) {
  const ReadAloud& figures = read_aloud_figures();
  return {.what = std::format("Release to text, whisper base, a {:.0f} s take of the real recordings, microphone to "
                              "editor, against whisper-cli on the whole file",
                              figures.seconds),
          .figure = figures.ours_ms,
          .reference = figures.program_ms,
          .target = tq_test::at_most(1000)};
}

TQ_BENCHMARK(LongTakeWordErrors) {
  const ReadAloud& figures = read_aloud_figures();
  return {
      .what = std::format("Word errors of {} words, whisper base, the same take, against whisper-cli's", figures.words),
      .figure = figures.ours_errors,
      .reference = figures.program_errors,
      .unit = "%",
      .target = tq_test::at_most_beyond_reference(2)};
}

struct Paused {
  double idle_ms = 0, busy_ms = 0;
  double idle_mb = 0, busy_mb = 0;
  double quit_busy_ms = 0;
  double seconds = 0;
};

/// The same take in a Quelvo of its own on idle cores, and then beside a busy loop on each core; the busy one is then
/// told to quit while the loops go on.
const Paused& paused_figures() {
  static const Paused figures = [] {
    const Script script = dictated_with_pauses();
    Paused paused{.seconds = script.seconds()};
    {
      WhisperDesktop idle;
      paused.idle_ms = idle.release_to_text(script).release_to_text_ms;
      std::this_thread::sleep_for(kMemorySettles);
      paused.idle_mb = idle.memory_mb();
    }
    WhisperDesktop busy;
    const tq_test::BusyCores loops;
    paused.busy_ms = busy.release_to_text(script).release_to_text_ms;
    std::this_thread::sleep_for(kMemorySettles);
    paused.busy_mb = busy.memory_mb();
    const auto told = Clock::now();
    tq_base::log::error("bench", busy.app.program().end_by(SIGTERM));
    paused.quit_busy_ms = ms_since(told);
    return paused;
  }();
  return figures;
}

TQ_BENCHMARK(PausedTakeMemoryOnABusyMachine) {
  const Paused& figures = paused_figures();
  return {.what = std::format("Memory 20 s after a {:.0f} s take with 12 pauses, whisper base, beside a busy loop on "
                              "each core, against the same on idle cores",
                              figures.seconds),
          .figure = figures.busy_mb,
          .reference = figures.idle_mb,
          .unit = "MB",
          .target = tq_test::at_most_beyond_reference(150)};
}

TQ_BENCHMARK(PausedTakeReleaseToTextOnABusyMachine) {
  const Paused& figures = paused_figures();
  return {.what = "Release to text, the same take beside the busy loops, against idle cores",
          .figure = figures.busy_ms,
          .reference = figures.idle_ms,
          .target = tq_test::at_most_times_reference(3)};
}

TQ_BENCHMARK(PausedTakeReleaseToTextIdle) {
  return {.what = "Release to text, the same take on idle cores",
          .figure = paused_figures().idle_ms,
          .target = tq_test::at_most(1000)};
}

TQ_BENCHMARK(QuitOnABusyMachine) {
  return {.what = "Told to quit after that take, beside the busy loops, to gone",
          .figure = paused_figures().quit_busy_ms,
          .target = tq_test::at_most(3000)};
}

}  // namespace
}  // namespace tq_e2e
