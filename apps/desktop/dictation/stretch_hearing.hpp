#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dictation/take_stream.hpp"
#include "state/speech_engine.hpp"

namespace tq_desktop {

/// Whisper's prompt for a stretch that follows `said_before`: the vocabulary first and the text said just before last,
/// where the speech goes on, each bounded so that both fit in the end of a prompt that Whisper keeps.
std::optional<std::string> whisper_prompt(const std::optional<std::string>& vocabulary, std::string_view said_before);

/// How a take's stream hears its stretches with `backend`, where it runs on this machine: with the vocabulary and the
/// language as they were at the take's start, and holding none of `state`, which a stopped run may outlive. A stretch
/// without a voice, or with only notes of sounds, is heard as no text.
std::optional<TakeStream::Transcribe> stretch_hearing(const AppState& state, const ResolvedSttBackend& backend);

}  // namespace tq_desktop
