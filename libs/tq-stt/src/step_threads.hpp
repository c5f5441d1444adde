#pragma once

#include <whisper.h>

#include <chrono>
#include <optional>

#include "pinned_team.hpp"
#include "scheduler_turns.hpp"
#include "whisper_threads.hpp"

namespace tq_stt::local {

/// Gives one call of whisper.cpp's `whisper_full` the encoder's thread count and then the decoder's, where
/// whisper.cpp takes one for both. It chains itself before the parameters' encoder callback and logits filter, so it
/// must outlive the call, and it is made and ended on the thread that calls: the decoder's count is that thread's
/// OpenMP setting. It puts the parameters' callbacks and that setting back as they were. Its threads take short turns
/// on the processors meanwhile, and it logs how long the encoder and the decoder took. Where `threads` say so, each
/// keeps to a processor of its own from the encoder on: the spectrogram before it runs on threads that whisper.cpp
/// starts, which would all share the first one's processor. Where the language is detected, from the start, since the
/// detection runs the encoder before the callback. The log also tells the processor time that the process used
/// meanwhile.
class StepThreads {
 public:
  StepThreads(whisper_full_params& parameters, WhisperThreads threads);
  StepThreads(const StepThreads&) = delete;
  StepThreads& operator=(const StepThreads&) = delete;
  ~StepThreads();

 private:
  static bool on_encoder_begin(whisper_context* context, whisper_state* state, void* self);
  static void on_logits(whisper_context* context, whisper_state* state, const whisper_token_data* tokens,
                        int token_count, float* logits, void* self);

  using Clock = std::chrono::steady_clock;

  void pin();

  const ShortSchedulerTurns turns_;
  /// After the short turns, which the threads that the team starts then take too.
  std::optional<PinnedTeam> pinned_;
  whisper_full_params& parameters_;
  WhisperThreads threads_;
  whisper_encoder_begin_callback encoder_begin_;
  void* encoder_begin_data_;
  whisper_logits_filter_callback logits_filter_;
  void* logits_filter_data_;
  int most_threads_;
  bool dynamic_;
  Clock::time_point started_ = Clock::now();
  std::optional<Clock::time_point> encoder_began_, decoder_began_;
  std::chrono::milliseconds processor_time_before_;
};

}  // namespace tq_stt::local
