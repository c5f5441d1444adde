#pragma once

#include "state/speech_engine.hpp"

namespace tq_desktop {

/// Builds the engine and has it transcribe. A call that Hollin Mode refuses is audited. A cloud engine's errors are
/// its own: see `explain_cloud_stt_failure`.
TqResult<tq_types::SttTranscriptionResult> transcribe_captured_audio(AppState& state, const ResolvedSttBackend& backend,
                                                                     const tq_types::SttAudioInput& input,
                                                                     std::stop_token stop);

/// Adds the engine's label and some advice to a configuration or transcription error. Others stay as they are.
TqError explain_cloud_stt_failure(std::string_view label, const TqError& error);

/// The status of a refusal that trying again will not cure.
std::optional<int> permanent_cloud_stt_http_status(const TqError& error);

}  // namespace tq_desktop
