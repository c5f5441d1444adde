#pragma once

#include <whisper.h>

#include <filesystem>
#include <string>

#include "tq_base/owned.hpp"
#include "tq_types/stt_provider.hpp"

// How whisper.cpp is set up.
namespace tq_stt::local {

/// Silences the library and loads its back ends, the first time that it is called.
void prepare_whisper_library();

/// The first error that the library reported on this thread since the last call; empty when there was none.
std::string take_whisper_complaint();

using WhisperContext = tq_base::Owned<whisper_context, whisper_free>;
using WhisperState = tq_base::Owned<whisper_state, whisper_free_state>;

whisper_context_params context_parameters(bool use_gpu);

/// Checks the file first: whisper.cpp ends the process on some damage.
tq_types::TqResult<WhisperContext> load_whisper_model(const std::filesystem::path& path, bool use_gpu);
tq_types::TqResult<WhisperState> new_whisper_state(whisper_context& context);

/// The failure of a transcription: "<phrase>: <reason>".
std::unexpected<tq_types::TqError> whisper_failure(std::string_view phrase, std::string_view reason);
inline constexpr std::string_view kWhisperJobFailed = "whisper recognition job failed";

/// They point into `input`. The thread count is left to `StepThreads`.
whisper_full_params run_parameters(const tq_types::SttAudioInput& input, bool model_is_multilingual);

}  // namespace tq_stt::local
