#include <format>

#include "measures.hpp"
#include "tq_base/log.hpp"
#include "tq_e2e/installed_whisper.hpp"
#include "tq_e2e/spoken_scripts.hpp"
#include "tq_e2e/whisper_cli_reference.hpp"
#include "tq_test/bench.hpp"
#include "tq_test/check.hpp"
#include "tq_test/real_speech.hpp"
#include "tq_test/seam_faults.hpp"
#include "tq_test/spoken_take.hpp"
#include "tq_test/written_forms.hpp"

// Takes in a real voice through the whole program, each beside whisper-cli on the same file and weights.
namespace tq_e2e {
namespace {

using namespace std::chrono_literals;
using namespace bench;

struct Figures {
  double ours_ms = 0, program_ms = 0;
  double ours_errors = 0, program_errors = 0;
  double seconds = 0;
  std::size_t words = 0;
  /// Of the script's seams, those that we got wrong and whisper-cli right, and those that whisper-cli got wrong.
  std::size_t ours_seam_faults = 0, program_seam_faults = 0;
};

double percent(std::size_t part, std::size_t whole) {
  return 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

/// One take in a Quelvo of its own with whisper base, kept loaded by a short take first as a user has it.
Figures measured(tq_test::Voice voice, const std::string& script, std::chrono::milliseconds patience) {
  const auto take = tq_test::spoken_take(voice, script);
  if (!take) tq_test::abandon(take.error());
  UserDesktop desktop;
  const auto model =
      install_trained_whisper_model("openai/whisper-base", "whisper-base", "Whisper Base (99+ Languages)");
  if (!model) tq_test::abandon(model.error());
  DrivenApp app{{"--autostart"}};
  app.collect("tq://dictation-result");
  tq_desktop_rig::TargetApp editor;
  release_to_text(desktop, app, editor, held_take(tq_test::real_recordings().front()));

  const Release release = release_to_text(desktop, app, editor, {.samples = take->samples}, patience);
  const auto reference = whisper_cli_transcript(*model, take->samples);
  const std::string heard(*release.record["raw_transcript"].as_string());
  const std::size_t words = tq_test::word_count(take->text);
  const auto beyond = tq_test::seam_faults_beyond(script, take->text, heard, reference.text);
  for (const auto& fault : beyond) tq_base::log::warn("bench", "a seam fault of ours", {{"fault", fault}});
  return {.ours_ms = release.ms,
          .program_ms = reference.ms,
          .ours_errors = percent(tq_test::word_errors(take->text, heard), words),
          .program_errors = percent(tq_test::word_errors(take->text, reference.text), words),
          .seconds = take->seconds(),
          .words = words,
          .ours_seam_faults = beyond.size(),
          .program_seam_faults = tq_test::seam_faults(script, take->text, reference.text).size()};
}

const Figures& prose() {
  static const Figures figures = measured(tq_test::Voice::Woman, five_minutes_of_prose(), 180s);
  return figures;
}

const Figures& paused() {
  static const Figures figures = measured(tq_test::Voice::Man, paused_inside_sentences(1), 60s);
  return figures;
}

TQ_BENCHMARK(SpokenProseReleaseToText) {
  return {.what = std::format("Release to text, whisper base, {:.0f} s of prose in a real voice, microphone to editor, "
                              "against whisper-cli on the whole file",
                              prose().seconds),
          .figure = prose().ours_ms,
          .reference = prose().program_ms,
          .target = tq_test::at_most(1000)};
}

TQ_BENCHMARK(SpokenProseWordErrors) {
  return {.what = std::format("Word errors of those {} words, against whisper-cli's", prose().words),
          .figure = prose().ours_errors,
          .reference = prose().program_errors,
          .unit = "%",
          .target = tq_test::at_most_beyond_reference(2)};
}

TQ_BENCHMARK(PausesInsideSentencesReleaseToText) {
  return {.what = std::format("Release to text, whisper base, a {:.0f} s take with pauses inside sentences, against "
                              "whisper-cli on the whole file",
                              paused().seconds),
          .figure = paused().ours_ms,
          .reference = paused().program_ms,
          .target = tq_test::at_most(1000)};
}

TQ_BENCHMARK(PausesInsideSentencesWordErrors) {
  return {.what = std::format("Word errors of those {} words, against whisper-cli's", paused().words),
          .figure = paused().ours_errors,
          .reference = paused().program_errors,
          .unit = "%",
          .target = tq_test::at_most_beyond_reference(2)};
}

TQ_BENCHMARK(PausesInsideSentencesSeamFaults) {
  return {.what =
              "Seams of that take that we split, doubled, lost or ended and whisper-cli heard right, against "
              "whisper-cli's own faults there",
          .figure = static_cast<double>(paused().ours_seam_faults),
          .reference = static_cast<double>(paused().program_seam_faults),
          .unit = "",
          .target = tq_test::at_most(0)};
}

/// Sentences whose written form matters, dictated one by one through the whole program: the clean-up after the engine
/// must keep the forms too. tq-stt's `WhisperBaseQ8WrittenFormsFromShiftedStarts` shows the engine's part without the
/// program.
struct WrittenForms {
  std::size_t missing = 0, written = 0;
};

const WrittenForms& written_forms() {
  static const WrittenForms forms = [] {
    UserDesktop desktop;
    const auto model =
        install_trained_whisper_model("openai/whisper-base", "whisper-base", "Whisper Base (99+ Languages)");
    if (!model) tq_test::abandon(model.error());
    DrivenApp app{{"--autostart"}};
    app.collect("tq://dictation-result");
    tq_desktop_rig::TargetApp editor;
    WrittenForms counted;
    for (const std::string_view sentence :
         {"Let's meet at three thirty tomorrow afternoon.",
          "Please write to nora dot berg at example dot com before Friday.", "She said, \"Not yet,\" and left.",
          "Sales grew by fifteen percent last year."}) {
      const auto take = tq_test::spoken_take(tq_test::Voice::Woman, std::format("{{0.3}} {} {{0.5}}", sentence));
      if (!take) tq_test::abandon(take.error());
      const Release release = release_to_text(desktop, app, editor, {.samples = take->samples});
      const auto reference = whisper_cli_transcript(*model, take->samples);
      const std::string heard(*release.record["final_text"].as_string());
      const auto missing = tq_test::written_forms_missing(reference.text, heard);
      for (const auto& form : missing)
        tq_base::log::warn("bench", "a written form lost",
                           {{"form", form}, {"heard", heard}, {"whisper_cli", reference.text}});
      counted.missing += missing.size();
      counted.written += tq_test::written_forms(reference.text).size();
    }
    return counted;
  }();
  return forms;
}

TQ_BENCHMARK(WrittenFormsLostThroughTheProgram) {
  return {.what =
              "Written forms that whisper-cli writes on the same takes (a time, an address, a quotation, a "
              "percentage) and the editor did not get, against how many it wrote",
          .figure = static_cast<double>(written_forms().missing),
          .reference = static_cast<double>(written_forms().written),
          .unit = "",
          .target = tq_test::at_most(0)};
}

}  // namespace
}  // namespace tq_e2e
