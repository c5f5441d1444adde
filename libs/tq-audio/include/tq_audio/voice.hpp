#pragma once

#include <span>

// Whether a take is worth a speech engine's time. Engines write words or notes on sounds for room noise, so a take
// that holds no voice is answered before one hears it.
namespace tq_audio {

/// Whether 16 kHz mono sound holds a voice: a few voiced moments (a pitch, as every vowel has), however quiet, or the
/// rise and fall of whispered syllables. Steady noise, as of a fan, a room or a line, holds none, whatever its level.
/// Errs towards a voice: a take that is turned away is lost, and one that is let through is only transcribed.
bool holds_voice(std::span<const float> samples);

}  // namespace tq_audio
