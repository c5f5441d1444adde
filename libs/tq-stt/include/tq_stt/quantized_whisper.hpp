#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

#include "tq_types/error.hpp"

// A copy of a downloaded whisper model whose matrices hold 8 or 4 bits a weight in place of 16. The processor's
// integer dot products make the encoder about twice as fast, with the same words. The catalog's files are checked by
// their published digests, so the copy is made here, from the file that passed that check.
namespace tq_stt::local {

enum class WhisperWeights { Q8_0, Q4_0 };

/// Where the copy of `model` is kept: beside it, named after it. Its check is `copy_check_path` of it.
std::filesystem::path quantized_copy_path(const std::filesystem::path& model);
std::filesystem::path copy_check_path(const std::filesystem::path& copy);

/// Writes `destination`, a copy of the model at `source` with `weights` for every matrix but the positional
/// embeddings, and its check beside it. Nothing half written is ever at `destination`, nor left beside it when this
/// returns. With `source_sha256`, a source whose digest differs is refused. A source that is already quantized is
/// refused too. A stop ends it soon, as a failure.
tq_types::TqResult<void> write_quantized_copy(const std::filesystem::path& source,
                                              const std::filesystem::path& destination, WhisperWeights weights,
                                              std::optional<std::string_view> source_sha256 = {},
                                              std::stop_token stop = {});

/// Removes the half-made copies of `model` that a program which ended while it wrote them left beside it. Those of
/// programs still running are theirs.
void remove_abandoned_copies(const std::filesystem::path& model);

/// Whether `copy` and its check agree, the check names the source as it is now (its size and time of change: the
/// source is not read again), and the copy holds the weights that pay for it here. The error says what is wrong.
tq_types::TqResult<void> check_quantized_copy(const std::filesystem::path& source, const std::filesystem::path& copy);

/// The weights that make a copy pay on a processor with these features (the names that ggml's CPU back end lists
/// with the value "1"), for a model whose encoder is `model_width` wide; none where it lacks the integer dot products,
/// and f16 is as fast.
std::optional<WhisperWeights> weights_that_pay(std::span<const std::string> cpu_features, int model_width);
/// Whether a copy pays on this machine at all.
bool copies_pay_here();
/// The weights for a copy of the model at `model` on this machine; none if no copy pays here, or the file is no model.
std::optional<WhisperWeights> weights_that_pay_here(const std::filesystem::path& model);

}  // namespace tq_stt::local
