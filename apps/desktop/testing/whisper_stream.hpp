#pragma once

#include <span>
#include <string>

#include "tq_stt/local.hpp"

namespace tq_desktop {

/// `samples`, a take at the speech rate, heard as a stream by `whisper`, each stretch told what was said before it, and
/// fed as the pause watch hands a take on where the machine keeps up: at each pause after speech, once the last pause
/// was heard. The text at the release; a run that never ends or a take that was not heard abandons the test.
std::string streamed_by_whisper(const tq_stt::local::EmbeddedWhisperProvider& whisper, std::span<const float> samples);

}  // namespace tq_desktop
