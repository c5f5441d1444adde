#pragma once

#include <filesystem>

#include "tq_platform/recognizer.hpp"

namespace tq_platform::sphinx {

/// US English, in lower case and without punctuation. It gives no partial results. A live task is decoded while its
/// audio comes, with the sound of its microphone as the last live task from there measured it; without that measure,
/// as the take's own sound so far, by decoders that start again as it changes. Other tasks are decoded as a whole at
/// their end.
std::unique_ptr<Recognizer> make_recognizer(std::filesystem::path model_folder);

}  // namespace tq_platform::sphinx
