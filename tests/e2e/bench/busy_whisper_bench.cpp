#include <algorithm>
#include <format>
#include <map>
#include <thread>

#include "measures.hpp"
#include "tq_base/log.hpp"
#include "tq_e2e/installed_whisper.hpp"
#include "tq_e2e/program.hpp"
#include "tq_e2e/user_desktop.hpp"
#include "tq_test/bench.hpp"
#include "tq_test/busy_cores.hpp"
#include "tq_test/check.hpp"
#include "tq_test/loopback_server.hpp"
#include "tq_test/real_speech.hpp"

// Whisper through the whole program while other programs keep its cores busy.
namespace tq_e2e {
namespace {

using namespace tq_desktop_rig;
using namespace bench;

struct Take {
  double ms = 0;
  std::string words;
};

/// What one take gave, waited for a minute at most, since beside busy loops a take may take long.
Take heard(UserDesktop& desktop, DrivenApp& app, TargetApp& editor, const Sound& take) {
  const Release release = release_to_text(desktop, app, editor, take, std::chrono::minutes(1));
  return {release.ms, std::string(release.record["raw_transcript"].as_string().value_or(""))};
}

struct BusyFigures {
  std::string model_id;
  std::vector<double> idle, busy, program_idle, program_busy;
};

/// Each of the real recordings once on idle cores and once beside a busy loop on each core, in turns, after one to
/// load the model; the busy take must be heard no worse. whisper-cli with the same weights takes the same turns.
/// Measured once for each model, for both of its rows.
const BusyFigures& busy_figures_of(std::string_view repository, std::string_view model_id,
                                   std::string_view display_name) {
  static std::map<std::string, BusyFigures, std::less<>> known;
  if (const auto found = known.find(repository); found != known.end()) return found->second;
  UserDesktop desktop;
  const auto model = install_trained_whisper_model(repository, model_id, display_name);
  if (!model) tq_test::abandon(model.error());
  DrivenApp app{{"--autostart"}};
  app.collect("tq://dictation-result");
  TargetApp editor;
  const auto& recordings = tq_test::real_recordings();
  heard(desktop, app, editor, held_take(recordings.front()));
  BusyFigures figures{.model_id = std::string(model_id)};
  for (const auto& recording : recordings) {
    const Sound take = held_take(recording);
    const Take quiet = heard(desktop, app, editor, take);
    const ProgramRun program_quiet = whisper_program(loaded_weights(*model), take);
    Take shared;
    ProgramRun program_shared;
    {
      const tq_test::BusyCores loops;
      shared = heard(desktop, app, editor, take);
      program_shared = whisper_program(loaded_weights(*model), take);
    }
    tq_base::log::error(
        "bench", std::format("{}: idle {:.0f} ms, busy {:.0f} ms, whisper-cli idle {:.0f} ms, busy "
                             "{:.0f} ms, heard \"{}\"",
                             recording.name, quiet.ms, shared.ms, program_quiet.ms, program_shared.ms, quiet.words));
    // Other thread counts sum in another order, which may change a word that was misheard anyway.
    if (tq_test::word_errors(recording.words, shared.words) > tq_test::word_errors(recording.words, quiet.words))
      tq_test::abandon(std::format("beside busy loops \"{}\", idle \"{}\"", shared.words, quiet.words));
    figures.idle.push_back(quiet.ms);
    figures.busy.push_back(shared.ms);
    figures.program_idle.push_back(program_quiet.ms);
    figures.program_busy.push_back(program_shared.ms);
  }
  return known.emplace(repository, std::move(figures)).first->second;
}

tq_test::Measurement busy_against_idle(const BusyFigures& figures) {
  return {.what = std::format("Release to text, {}, the real recordings, microphone to editor, beside a busy loop on "
                              "each of {} cores, against them idle (whisper-cli: {:.0f} ms busy, {:.0f} ms idle)",
                              figures.model_id, tq_test::BusyCores::allowed_cores().size(),
                              median(figures.program_busy), median(figures.program_idle)),
          .figure = median(figures.busy),
          .reference = median(figures.idle),
          .target = tq_test::at_most_times_reference(3)};
}

tq_test::Measurement busy_against_program(const BusyFigures& figures) {
  return {.what = std::format("Release to text, {}, the real recordings, beside a busy loop on each of {} cores, "
                              "against whisper-cli with the same weights beside them",
                              figures.model_id, tq_test::BusyCores::allowed_cores().size()),
          .figure = median(figures.busy),
          .reference = median(figures.program_busy),
          .target = tq_test::at_most_times_reference(1)};
}

const BusyFigures& small() {
  return busy_figures_of("openai/whisper-small", "whisper-small", "Whisper Small (99+ Languages)");
}
const BusyFigures& base() {
  return busy_figures_of("openai/whisper-base", "whisper-base", "Whisper Base (99+ Languages)");
}

TQ_BENCHMARK(ReleaseToTextWithWhisperSmallBesideBusyCores) { return busy_against_idle(small()); }
TQ_BENCHMARK(ReleaseToTextWithWhisperSmallBesideBusyCoresAgainstWhisperCli) { return busy_against_program(small()); }
TQ_BENCHMARK(ReleaseToTextWithWhisperBaseBesideBusyCores) { return busy_against_idle(base()); }
TQ_BENCHMARK(ReleaseToTextWithWhisperBaseBesideBusyCoresAgainstWhisperCli) { return busy_against_program(base()); }

/// All that is not the engine's, which answers at once from a loopback server: 5 s of sound dictated on idle cores
/// and beside a busy loop on each, in turns.
TQ_BENCHMARK(ReleaseToInsertedTextBesideBusyCores) {
  UserDesktop desktop;
  const tq_test::LoopbackServer engine{tq_test::WireReply{.body = R"({"text": "please send me the report"})"}};
  DrivenApp app{{"--autostart"}};
  select_service(app, "stt", engine, "whisper-1");
  app.collect("tq://dictation-result");
  TargetApp editor;
  const Sound sound = tone(440, 5);
  heard(desktop, app, editor, sound);
  std::vector<double> idle, busy;
  for (int round = 0; round < 5; ++round) {
    idle.push_back(heard(desktop, app, editor, sound).ms);
    const tq_test::BusyCores loops;
    busy.push_back(heard(desktop, app, editor, sound).ms);
  }
  return {.what = std::format("Release to inserted text beyond the engine, 5 s of sound, beside a busy loop on each of "
                              "{} cores, against them idle",
                              tq_test::BusyCores::allowed_cores().size()),
          .figure = median(std::move(busy)),
          .reference = median(std::move(idle)),
          .target = tq_test::at_most(150)};
}

}  // namespace
}  // namespace tq_e2e
