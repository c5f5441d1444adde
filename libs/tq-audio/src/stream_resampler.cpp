#include "tq_audio/stream_resampler.hpp"

#include <algorithm>
#include <cmath>
#include <format>
#include <limits>
#include <numeric>

#include "tq_audio/dsp.hpp"

namespace tq_audio {
namespace {

/// soxr does not say how far its filter reaches, so it is measured: how far from an impulse its response stands above
/// a float's rounding of the peak, in input samples. An output sample that the impulse missed lies beyond the reach,
/// so one output sample more bounds it.
AudioResult<std::size_t> measure_reach(std::uint32_t from_rate, std::uint32_t to_rate, std::size_t step) {
  if (from_rate == to_rate) return 0;
  // On a step, so that an output sample falls on it, with a tenth of a second or more on each side.
  const std::size_t side = (from_rate / 10 + step - 1) / step * step;
  Samples impulse(2 * side);
  impulse[side] = 1;
  TQ_TRY(const auto response, dsp::resample_mono(impulse, from_rate, to_rate));
  const std::size_t centre = side * to_rate / from_rate;
  const float threshold = std::abs(response[centre]) * std::numeric_limits<float>::epsilon();
  const auto stands_out = [threshold](float sample) { return std::abs(sample) > threshold; };
  const auto first = static_cast<std::size_t>(std::ranges::find_if(response, stands_out) - response.begin());
  const auto last =
      static_cast<std::size_t>(std::ranges::find_last_if(response, stands_out).begin() - response.begin());
  const std::size_t outputs = std::max(centre - first, last - centre) + 1;
  return (outputs * from_rate + to_rate - 1) / to_rate;
}

}  // namespace

AudioResult<StreamResampler> StreamResampler::create(std::uint32_t from_rate, std::uint32_t to_rate) {
  if (from_rate == 0 || to_rate == 0) {
    return fail(AudioError::Resample, std::format("invalid sample rates: {} -> {}", from_rate, to_rate));
  }
  const std::size_t step = from_rate / std::gcd(from_rate, to_rate);
  TQ_TRY(const std::size_t reach, measure_reach(from_rate, to_rate, step));
  return StreamResampler(from_rate, to_rate, reach);
}

StreamResampler::StreamResampler(std::uint32_t from_rate, std::uint32_t to_rate, std::size_t reach)
    : from_rate_(from_rate),
      to_rate_(to_rate),
      step_(from_rate / std::gcd(from_rate, to_rate)),
      output_step_(to_rate / std::gcd(from_rate, to_rate)),
      reach_(reach) {}

AudioResult<Samples> StreamResampler::push(std::span<const float> samples) {
  window_.append_range(samples);
  // Output sample k falls at k × from / to in the take, and is decided once the take reaches past it by the reach.
  return give_up_to(heard() > reach_ ? (heard() - reach_) * to_rate_ / from_rate_ : 0);
}

AudioResult<Samples> StreamResampler::finish(std::span<const float> samples) {
  window_.append_range(samples);
  return give_up_to((heard() * to_rate_ + from_rate_ - 1) / from_rate_);
}

// soxr's own stream holds back tens of milliseconds in its blocks, and gives them up only at the end of its input, so
// each call resamples the window afresh: the new samples, and as many before them as the filter still weighs.
AudioResult<Samples> StreamResampler::give_up_to(std::size_t end) {
  if (end <= given_) return Samples();
  // The filter starts from silence at the window's start, which no output sample yet to give reaches back to.
  auto resampled = dsp::resample_mono(window_, from_rate_, to_rate_);
  const std::size_t window_output_start = window_start_ / step_ * output_step_;
  const std::size_t begin = std::exchange(given_, end);

  // Keep what the next output sample weighs, from the step at or before its reach.
  const std::size_t next_at = given_ * from_rate_ / to_rate_;
  const std::size_t start = std::min(next_at > reach_ ? next_at - reach_ : 0, heard()) / step_ * step_;
  if (start > window_start_) {
    window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(start - window_start_));
    window_start_ = start;
  }

  if (!resampled) return std::unexpected(std::move(resampled).error());
  const auto first = resampled->begin() + static_cast<std::ptrdiff_t>(begin - window_output_start);
  return Samples(first, first + static_cast<std::ptrdiff_t>(end - begin));
}

}  // namespace tq_audio
