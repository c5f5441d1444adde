#include <algorithm>
#include <format>
#include <map>
#include <thread>

#include "measures.hpp"
#include "tq_base/log.hpp"
#include "tq_base/unicode.hpp"
#include "tq_desktop_rig/wayland_figures.hpp"
#include "tq_e2e/installed_whisper.hpp"
#include "tq_e2e/program.hpp"
#include "tq_e2e/user_desktop.hpp"
#include "tq_test/bench.hpp"
#include "tq_test/check.hpp"
#include "tq_test/real_speech.hpp"

namespace tq_e2e {
namespace {

using namespace tq_desktop_rig;
using namespace bench;

double median_of(int runs, const std::function<double()>& measure) {
  std::vector<double> figures(runs);
  std::ranges::generate(figures, measure);
  return median(std::move(figures));
}

/// Its speech engine answers at once, so all the time that passes is ours.
template <class Desktop>
struct InstantEngine : Desktop {
  InstantEngine() {
    select_service(app, "stt", engine, "whisper-1");
    app.collect("tq://dictation-result");
  }

  Json next_result() { return app.next_event("tq://dictation-result"); }

  const tq_test::LoopbackServer engine{tq_test::WireReply{.body = R"({"text": "please send me the report"})"}};
  DrivenApp app{{"--autostart"}};
  TargetApp editor;
};

/// From the moment that the hotkey was sent to the moment that the microphone's first block reached Quelvo, which
/// tells it by the machine's monotonic clock, as this process reads it too.
template <class Desktop>
double press_to_first_block_ms(InstantEngine<Desktop>& desktop, const Sound& sound) {
  const auto pressed = desktop.press_hotkey();
  desktop.say(sound);
  desktop.release_hotkey();
  const Json result = desktop.next_result();
  const std::chrono::microseconds heard(tq_test::must(result["first_block_monotonic_us"].as_i64()));
  return std::chrono::duration<double, std::milli>(heard - pressed.time_since_epoch()).count();
}

struct PressFigures {
  double x11 = 0, wayland = 0;
};

/// The takes on the two back ends alternate, so that both meet the same load.
PressFigures press_figures() {
  static const PressFigures figures = [] {
    constexpr int kRuns = 15;
    WaylandRuns wayland("WaylandPressToFirstSample");
    InstantEngine<UserDesktop> x11;
    const Process clock = x11.sound.keep_clocked();
    const Sound sound = tone(440, 0.3);
    std::vector<double> on_x11, on_wayland;
    for (int run = 0; run < kRuns; ++run) {
      if (run % 2 == 1) on_wayland.push_back(wayland.next());
      on_x11.push_back(press_to_first_block_ms(x11, sound));
      if (run % 2 == 0) on_wayland.push_back(wayland.next());
      tq_base::log::error("bench", std::format("press to first block: X11 {:.1f} ms, Wayland {:.1f} ms", on_x11.back(),
                                               on_wayland.back()));
    }
    return PressFigures{.x11 = median(on_x11), .wayland = median(on_wayland)};
  }();
  return figures;
}

template <class Desktop>
double release_to_inserted_text_ms() {
  InstantEngine<Desktop> desktop;
  const Sound sound = tone(440, 5);
  return median_of(3, [&] {
    const std::string before = desktop.editor.text();
    desktop.dictate(sound);
    const auto released = Clock::now();
    while (desktop.editor.text() == before && ms_since(released) < 10'000) continue;
    return ms_since(released);
  });
}

/// Once for its own row and as the reference of Wayland's.
template <double (*measure)()>
double measured_once() {
  static const double figure = measure();
  return figure;
}

TQ_BENCHMARK(PressToFirstSample) {
  return {
      .what = "Hotkey press to first captured sample", .figure = press_figures().x11, .target = tq_test::at_most(80)};
}

TQ_BENCHMARK(ReleaseToInsertedText) {
  return {.what = "Release to inserted text beyond the engine, 5 s of sound",
          .figure = measured_once<release_to_inserted_text_ms<UserDesktop>>(),
          .target = tq_test::at_most(150)};
}

struct ModelFigures {
  std::string model_id;
  std::vector<double> ours_ms, program_ms;
  double ours_errors = 0, program_errors = 0;
  std::size_t words = 0;
};

double percent(std::size_t errors, std::size_t words) { return 100.0 * static_cast<double>(errors) / words; }

/// A whisper model installed as a download installs it, with its quantized copy, and kept loaded from the press, as a
/// user has it: each of the real recordings once, after one to load the model. Beside each, whisper-cli with the same
/// weights on the same take for the time, and with the file as published for the words, since what the user would
/// otherwise run loses no words to fewer bits. Measured once for each model, for all of its rows.
struct Takes {
  std::chrono::milliseconds limit = std::chrono::seconds(20);
  bool words_too = true;
};

const ModelFigures& figures_of(std::string_view repository, std::string_view model_id, std::string_view display_name,
                               Takes takes = {}) {
  static std::map<std::string, ModelFigures, std::less<>> known;
  if (const auto found = known.find(repository); found != known.end()) return found->second;
  UserDesktop desktop;
  const auto model = install_trained_whisper_model(repository, model_id, display_name);
  if (!model) tq_test::abandon(model.error());
  DrivenApp app{{"--autostart"}};
  app.collect("tq://dictation-result");
  TargetApp editor;
  const auto& recordings = tq_test::real_recordings();
  release_to_text(desktop, app, editor, held_take(recordings.front()), takes.limit);
  ModelFigures figures{.model_id = std::string(model_id)};
  std::size_t ours_errors = 0, program_errors = 0;
  for (const auto& recording : recordings) {
    const Sound take = held_take(recording);
    const Release release = release_to_text(desktop, app, editor, take, takes.limit);
    const ProgramRun program = whisper_program(loaded_weights(*model), take);
    const ProgramRun whole = takes.words_too ? whisper_program(*model, take) : ProgramRun{};
    tq_base::log::error("bench",
                        std::format("{}: whisper-cli {:.0f} ms, heard \"{}\"; with the f16 file \"{}\"", recording.name,
                                    program.ms, tq_base::trim(program.words), tq_base::trim(whole.words)));
    figures.ours_ms.push_back(release.ms);
    figures.program_ms.push_back(program.ms);
    ours_errors += tq_test::word_errors(recording.words, release.record["raw_transcript"].as_string().value_or(""));
    program_errors += tq_test::word_errors(recording.words, whole.words);
    figures.words += tq_test::word_count(recording.words);
  }
  figures.ours_errors = percent(ours_errors, figures.words);
  figures.program_errors = percent(program_errors, figures.words);
  return known.emplace(repository, std::move(figures)).first->second;
}

double longest(std::vector<double> figures) { return std::ranges::max(figures); }

tq_test::Measurement median_release(const ModelFigures& figures, tq_test::Target target) {
  return {.what = std::format("Release to text, {}, the real recordings, microphone to editor, median, against "
                              "whisper-cli with the same weights",
                              figures.model_id),
          .figure = median(figures.ours_ms),
          .reference = median(figures.program_ms),
          .target = target};
}

tq_test::Measurement longest_release(const ModelFigures& figures, double target_ms) {
  return {.what = std::format("Release to text, {}, the real recordings, microphone to editor, longest, against "
                              "whisper-cli's longest",
                              figures.model_id),
          .figure = longest(figures.ours_ms),
          .reference = longest(figures.program_ms),
          .target = tq_test::at_most(target_ms)};
}

tq_test::Measurement word_errors(const ModelFigures& figures) {
  return {.what = std::format("Word errors of {} words, {}, the real recordings through the program, against "
                              "whisper-cli's with the f16 file",
                              figures.words, figures.model_id),
          .figure = figures.ours_errors,
          .reference = figures.program_errors,
          .unit = "%",
          .target = tq_test::at_most_beyond_reference(1)};
}

const ModelFigures& small() {
  return figures_of("openai/whisper-small", "whisper-small", "Whisper Small (99+ Languages)");
}
const ModelFigures& base() { return figures_of("openai/whisper-base", "whisper-base", "Whisper Base (99+ Languages)"); }
const ModelFigures& tiny_english() {
  return figures_of("openai/whisper-tiny.en", "whisper-tiny.en", "Whisper Tiny (English)");
}
const ModelFigures& large_turbo() {
  // Its encoder sees the whole window, which takes seconds on 4 cores, and the f16 file's many more: its words are
  // measured apart.
  return figures_of("openai/whisper-large-v3-turbo", "whisper-large-v3-turbo-q5",
                    "Whisper Large v3 Turbo Q5 (99+ Languages)",
                    {.limit = std::chrono::minutes(1), .words_too = false});
}

TQ_BENCHMARK(ReleaseToTextWithWhisperSmall) { return median_release(small(), tq_test::at_most(1000)); }
TQ_BENCHMARK(LongestReleaseToTextWithWhisperSmall) { return longest_release(small(), 1500); }
TQ_BENCHMARK(WordErrorsWithWhisperSmall) { return word_errors(small()); }
TQ_BENCHMARK(ReleaseToTextWithWhisperBase) { return median_release(base(), tq_test::at_most(300)); }
TQ_BENCHMARK(WordErrorsWithWhisperBase) { return word_errors(base()); }
TQ_BENCHMARK(ReleaseToTextWithWhisperTinyEnglish) { return median_release(tiny_english(), tq_test::at_most(200)); }
TQ_BENCHMARK(ReleaseToTextWithWhisperLargeTurbo) {
  return median_release(large_turbo(), tq_test::at_most_times_reference(1));
}

TQ_BENCHMARK(ReleaseToTextWithTheRecognizer) {
  UserDesktop desktop;
  DrivenApp app{{"--autostart"}};
  app.collect("tq://dictation-result");
  TargetApp editor;
  const Sound take = held_take(tq_test::real_recording("sense_and_sensibility_01_austen_64kb-0890"));
  return {.what = "Release to text, on-device recogniser, real 5 s, microphone to editor",
          .figure = median_of(5, [&] { return release_to_text(desktop, app, editor, take).ms; }),
          .target = tq_test::at_most(150)};
}

/// The first take after each start, which has no measure of the microphone's sound yet: a new Quelvo for each of the
/// real recordings.
TQ_BENCHMARK(FirstTakeReleaseToTextWithTheRecognizer) {
  UserDesktop desktop;
  std::vector<double> figures;
  for (const auto& recording : tq_test::real_recordings()) {
    DrivenApp app{{"--autostart"}};
    app.collect("tq://dictation-result");
    TargetApp editor;
    figures.push_back(release_to_text(desktop, app, editor, held_take(recording)).ms);
  }
  return {.what = "Release to text, on-device recogniser, first take of each start, the real recordings, to the editor",
          .figure = median(std::move(figures)),
          .target = tq_test::at_most(150)};
}

// On Wayland the compositor runs its binding, `Quelvo --dictation press`, which tells the running program.
TQ_BENCHMARK(WaylandPressToFirstSample) {
  if (measuring_on_wayland()) {
    InstantEngine<WaylandUserDesktop> desktop;
    const Process clock = desktop.sound.keep_clocked();
    const Sound sound = tone(440, 0.3);
    answer_wayland_runs([&] { return press_to_first_block_ms(desktop, sound); });
    return {};
  }
  return {.what = "Hotkey press to first captured sample, Wayland",
          .figure = press_figures().wayland,
          .reference = press_figures().x11,
          .target = tq_test::at_most_times_reference(1.3)};
}

TQ_BENCHMARK(WaylandReleaseToInsertedText) {
  if (measuring_on_wayland()) return {.figure = release_to_inserted_text_ms<WaylandUserDesktop>()};
  return {.what = "Release to inserted text beyond the engine, Wayland",
          .figure = wayland_figure("WaylandReleaseToInsertedText"),
          .reference = measured_once<release_to_inserted_text_ms<UserDesktop>>(),
          .target = tq_test::at_most_times_reference(1.3)};
}

}  // namespace
}  // namespace tq_e2e
