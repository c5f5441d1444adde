#pragma once

#include <whisper.h>

#include <cstddef>
#include <optional>
#include <span>

// How much of its 30 s window the encoder is shown. It costs in proportion, and a take is rarely more than a few
// seconds, but a window that is tight for the model makes it lose its way.
namespace tq_stt::local {

/// Frames of 20 ms for a take of `samples`: the take and a margin, and at least a floor, both chosen by measurement
/// for the model's width and languages. Nothing, for the whole window, for a width that no fit served, and when the
/// take comes near filling it: whisper.cpp cuts a long take into windows, and that needs them whole. Speech that goes
/// on from speech just before it, told as a prompt, keeps its way in a tighter floor, for the widths measured so.
std::optional<int> fitted_window(std::size_t samples, int model_width, bool multilingual, bool goes_on = false);

/// Whether the take lies within one window, with room to spare.
bool fills_one_window_at_most(std::size_t samples);

/// Whether a state whose encoder last ran with `last` frames (none for a new state) must be made anew before it runs
/// with `next`. With flash attention, whisper.cpp rounds the rows of each layer's keys up to a multiple of 256 frames,
/// reads them all with no mask, and never clears those beyond the window, which then hold what earlier windows left.
/// After every take heard with 768 frames, base made 30 word errors in 429 with 1152 instead of 23; after 1024, 60;
/// after 512, 121. With a new state at each change to a window that is not such a multiple, 23 each time. A new state
/// takes 10 to 65 ms.
bool needs_a_new_state(std::optional<int> last, int next);

/// Whether the text is what a model says once it has lost its way: more tokens than the take could hold, too few for
/// the speech in it, or one phrase over and over.
bool ran_away(std::span<const whisper_token> text_tokens, std::span<const float> samples);

}  // namespace tq_stt::local
