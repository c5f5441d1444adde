#include "step_threads.hpp"

#include <ctime>

#include "openmp_settings.hpp"
#include "tq_base/log.hpp"

namespace tq_stt::local {
namespace {

/// What all of the process's threads have used of the processors, Whisper's with the rest.
std::chrono::milliseconds process_processor_time() {
  timespec used{};
  (void)clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::seconds(used.tv_sec) +
                                                               std::chrono::nanoseconds(used.tv_nsec));
}

}  // namespace

StepThreads::StepThreads(whisper_full_params& parameters, WhisperThreads threads)
    : parameters_(parameters),
      threads_(threads),
      encoder_begin_(parameters.encoder_begin_callback),
      encoder_begin_data_(parameters.encoder_begin_callback_user_data),
      logits_filter_(parameters.logits_filter_callback),
      logits_filter_data_(parameters.logits_filter_callback_user_data),
      most_threads_(omp_get_max_threads()),
      dynamic_(omp_get_dynamic() != 0),
      processor_time_before_(process_processor_time()) {
  parameters.n_threads = threads.encoder;
  parameters.encoder_begin_callback = on_encoder_begin;
  parameters.encoder_begin_callback_user_data = this;
  parameters.logits_filter_callback = on_logits;
  parameters.logits_filter_callback_user_data = this;
  // The language's detection runs the encoder before the callback.
  if (threads.decoder != threads.encoder) omp_set_dynamic(0);
  if (parameters.language && std::string_view(parameters.language) == "auto") pin();
}

void StepThreads::pin() {
  if (threads_.pinned && !pinned_) pinned_.emplace(threads_.encoder);
}

StepThreads::~StepThreads() {
  pinned_.reset();
  parameters_.encoder_begin_callback = encoder_begin_;
  parameters_.encoder_begin_callback_user_data = encoder_begin_data_;
  parameters_.logits_filter_callback = logits_filter_;
  parameters_.logits_filter_callback_user_data = logits_filter_data_;
  omp_set_dynamic(dynamic_);
  omp_set_num_threads(most_threads_);
  whisper_ran();
  const auto ms_between = [](std::optional<Clock::time_point> from, std::optional<Clock::time_point> to) {
    return from && to ? std::chrono::duration_cast<std::chrono::milliseconds>(*to - *from).count() : 0;
  };
  const auto ended = Clock::now();
  tq_base::log::debug("tq_stt::whisper", "steps ended",
                      {{"encoder_threads", threads_.encoder},
                       {"decoder_threads", threads_.decoder},
                       {"pinned", threads_.pinned},
                       {"before_encoder_ms", ms_between(started_, encoder_began_)},
                       {"encoder_ms", ms_between(encoder_began_, decoder_began_)},
                       {"decoder_ms", ms_between(decoder_began_, ended)},
                       // Beside other programs' work, more than idle: each core that the threads share costs some.
                       {"processor_ms", (process_processor_time() - processor_time_before_).count()}});
}

bool StepThreads::on_encoder_begin(whisper_context* context, whisper_state* state, void* self) {
  auto& steps = *static_cast<StepThreads*>(self);
  steps.encoder_began_ = Clock::now();
  steps.decoder_began_.reset();
  steps.pin();
  // The count that the call asks for holds again, for this window's encoder.
  if (steps.threads_.decoder != steps.threads_.encoder) omp_set_dynamic(0);
  return !steps.encoder_begin_ || steps.encoder_begin_(context, state, steps.encoder_begin_data_);
}

void StepThreads::on_logits(whisper_context* context, whisper_state* state, const whisper_token_data* tokens,
                            int token_count, float* logits, void* self) {
  auto& steps = *static_cast<StepThreads*>(self);
  if (!steps.decoder_began_) steps.decoder_began_ = Clock::now();
  // The first logits come after the prompt's step. With dynamic threads, libgomp gives a parallel region no more
  // than the setting's count less the load; with a count of 1 that is 1 whatever the load. No other count is as
  // certain, which is why the decoder gets 1 or all.
  if (steps.threads_.decoder != steps.threads_.encoder) {
    omp_set_dynamic(1);
    omp_set_num_threads(steps.threads_.decoder);
  }
  if (steps.logits_filter_)
    steps.logits_filter_(context, state, tokens, token_count, logits, steps.logits_filter_data_);
}

}  // namespace tq_stt::local
