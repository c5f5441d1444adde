#pragma once

#include <cstdint>
#include <span>

#include "tq_audio/error.hpp"
#include "tq_audio/samples.hpp"

namespace tq_audio {

/// Resamples one take that arrives in pieces, each filtered with the samples before it: the pieces' output, end to
/// end, is what `dsp::resample_mono` gives for the whole take, as many samples and the same to within float rounding,
/// so a cut in a word leaves no seam. Reads a sample that is not finite as 0. Not safe from two threads at once.
class StreamResampler {
 public:
  /// Refuses a rate of 0.
  static AudioResult<StreamResampler> create(std::uint32_t from_rate, std::uint32_t to_rate);

  /// Every sample that the take so far decides. It holds back those that the filter makes from samples still to come:
  /// about 6 ms from 48 or 44.1 kHz to 16 kHz, none at equal rates. On failure it skips what it would have given, so
  /// that the next piece stays in time.
  AudioResult<Samples> push(std::span<const float> samples);

  /// Ends the take with its last piece: all that is left, as if silence followed, ceil(n × to_rate / from_rate) samples
  /// in all. Fails as `push` does.
  AudioResult<Samples> finish(std::span<const float> samples = {});

  /// How many samples it has given of the take, counting those that it skipped.
  std::size_t given() const { return given_; }

 private:
  StreamResampler(std::uint32_t from_rate, std::uint32_t to_rate, std::size_t reach);

  std::size_t heard() const { return window_start_ + window_.size(); }

  /// Gives the take's samples from `given_` to `end` at the output rate.
  AudioResult<Samples> give_up_to(std::size_t end);

  std::uint32_t from_rate_;
  std::uint32_t to_rate_;
  /// Input samples in which a whole number of output samples fall, and that number.
  std::size_t step_;
  std::size_t output_step_;
  /// How many input samples on each side of an output sample's time the filter weighs.
  std::size_t reach_;
  /// The take from `window_start_` on, a whole number of steps in, so that the window's output samples are the take's.
  Samples window_;
  std::size_t window_start_ = 0;
  std::size_t given_ = 0;
};

}  // namespace tq_audio
