#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace tq_platform::sphinx {

/// How far apart two cepstral means, as `Decoder::channel` gives them, are for what the decoder hears: Euclidean,
/// without the loudness c0. Infinite between means that cannot be compared.
double mean_distance(std::string_view one, std::string_view other);

/// From which sample of a take on a decoder heard with which mean, in order, the first from sample 0.
using MeansHeardWith = std::span<const std::pair<std::size_t, std::string>>;

/// How far the means that a take is heard with are from `whole`: the root of the squared `mean_distance` averaged
/// over the take's samples, those after the first `heard` counting as heard with `whole`.
double mismatch(MeansHeardWith means, std::string_view whole, std::size_t heard, std::size_t take_samples);

}  // namespace tq_platform::sphinx
