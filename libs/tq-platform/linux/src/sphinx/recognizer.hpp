#pragma once

#include <filesystem>

#include "tq_platform/recognizer.hpp"

namespace tq_platform::sphinx {

/// US English, in lower case and without punctuation. It gives no partial results: whole utterances decode better.
std::unique_ptr<Recognizer> make_recognizer(std::filesystem::path model_folder);

}  // namespace tq_platform::sphinx
