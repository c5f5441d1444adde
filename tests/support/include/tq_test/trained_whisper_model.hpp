#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "tq_base/result.hpp"

namespace tq_test {

/// A trained model of the model hub, such as "openai/whisper-tiny.en", as a whisper.cpp file. It is converted once for
/// each of the hub's revisions and kept in the user's cache. The error is why there is none: the hub can't be reached.
/// In CI that ends the test as failed instead, since there the model must be had.
tq_base::Result<std::filesystem::path, std::string> trained_whisper_model(std::string_view repository);

}  // namespace tq_test
