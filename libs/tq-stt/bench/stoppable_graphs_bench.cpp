#include <whisper.h>

#include <algorithm>
#include <format>
#include <vector>

#include "stoppable_graphs.hpp"
#include "tq_stt/quantized_whisper.hpp"
#include "tq_stt/whisper_models.hpp"
#include "tq_test/bench.hpp"
#include "tq_test/busy_cores.hpp"
#include "tq_test/check.hpp"
#include "tq_test/real_speech.hpp"
#include "tq_test/sandbox.hpp"
#include "tq_test/trained_whisper_model.hpp"

// What looking for a stop after each of the encoder's operations costs a run that is never stopped.
namespace {

using namespace tq_stt::local;
using tq_test::must;

double median(std::vector<double> values) {
  std::ranges::sort(values);
  return values[values.size() / 2];
}

/// whisper.cpp called directly, with its whole 30 s window, so that the encoder is nearly all of the run; with a stop
/// that it looks at, or without one, in turns.
tq_test::Measurement encoder_with_a_stop(std::string_view repository, std::string_view size) {
  const tq_test::TempDir folder;
  const auto model = folder.path() / "ggml-model.bin";
  std::filesystem::copy_file(must(tq_test::trained_whisper_model(repository)), model);
  must(write_quantized_copy(model, quantized_copy_path(model), WhisperWeights::Q8_0));
  WhisperModelKeeper keeper(std::chrono::minutes(3), QuantizedCopies::Used);
  const auto lease = must(keeper.lease(model, false));
  const auto& samples = tq_test::real_recording("sense_and_sensibility_01_austen_64kb-0890").samples;

  whisper_full_params parameters = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
  parameters.n_threads = static_cast<int>(tq_test::BusyCores::allowed_cores().size());
  parameters.language = "en";
  parameters.print_progress = false;
  const auto run_ms = [&] {
    const auto started = std::chrono::steady_clock::now();
    if (whisper_full_with_state(&lease.context(), &lease.state(), parameters, samples.data(),
                                static_cast<int>(samples.size())) != 0)
      tq_test::abandon("whisper.cpp failed");
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  };
  const std::stop_source never;
  run_ms();
  std::vector<double> stoppable, plain;
  const auto run_stoppable = [&] {
    const StoppableGraphs looked_at(never.get_token());
    stoppable.push_back(run_ms());
  };
  // Each first in turn, since a run's speed drifts with what else the machine does.
  for (int round = 0; round < 8; ++round) {
    if (round % 2 == 0) run_stoppable();
    plain.push_back(run_ms());
    if (round % 2 == 1) run_stoppable();
  }
  return {.what = std::format("Whisper {} Q8_0, real 5 s in the whole window, looking for a stop after each "
                              "operation, against not looking",
                              size),
          .figure = median(std::move(stoppable)),
          .reference = median(std::move(plain)),
          .target = tq_test::at_most_times_reference(1.03)};
}

}  // namespace

TQ_BENCHMARK(WhisperBaseEncoderThatCanStop) { return encoder_with_a_stop("openai/whisper-base", "base"); }
TQ_BENCHMARK(WhisperSmallEncoderThatCanStop) { return encoder_with_a_stop("openai/whisper-small", "small"); }
