#pragma once

#include <filesystem>
#include <span>
#include <string>

// What whisper.cpp's own program makes of a take, to set beside what Quelvo made of it.
namespace tq_e2e {

struct ReferenceTranscript {
  std::string text;
  /// From its start to its end, loading the model included.
  double ms = 0;
};

/// whisper-cli with the weights that Quelvo loads for `model` (its quantized copy where there is one), with the same
/// greedy decoding, on the whole take at once. Its text comes as one line.
ReferenceTranscript whisper_cli_transcript(const std::filesystem::path& model, std::span<const float> samples);

}  // namespace tq_e2e
