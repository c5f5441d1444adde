#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Model files that whisper.cpp and its programs load and run. Link tq-whisper-model, and write one where it is needed:
// `folder.write("model.bin", reciting_whisper_model("Hello world."))`.
namespace tq_test {

struct WhisperModelShape {
  bool multilingual = true;
  /// A multiple of 64. The smallest published model has a width of 384 and 4 layers; the default costs far less.
  std::uint32_t width = 64;
  std::uint32_t layers = 1;
};

/// It runs its encoder, and hears nothing.
std::string weightless_whisper_model(WhisperModelShape shape = {});

/// Whatever it hears, it takes for German and answers with `sentence`, of at most 30 words, once for every 30 seconds.
std::string reciting_whisper_model(std::string_view sentence);

}  // namespace tq_test
