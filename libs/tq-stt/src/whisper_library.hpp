#pragma once

#include <whisper.h>

#include <string>

#include "tq_types/stt_provider.hpp"

// How whisper.cpp is set up.
namespace tq_stt::local {

/// Silences the library and loads its back ends, the first time that it is called.
void prepare_whisper_library();

/// The first error that the library reported on this thread since the last call; empty when there was none.
std::string take_whisper_complaint();

whisper_context_params context_parameters(bool use_gpu);

/// They point into `input`.
whisper_full_params run_parameters(const tq_types::SttAudioInput& input, bool model_is_multilingual);

}  // namespace tq_stt::local
