#pragma once

#include <filesystem>
#include <string>

#include "tq_base/result.hpp"

namespace tq_stt::local {

/// Walks the file's structure, and says what is wrong with it. whisper.cpp trusts its input: it ends the process on a
/// foreign header, and takes a file that is cut early for a model that hears nothing.
tq_base::Result<void, std::string> check_whisper_model_file(const std::filesystem::path& path);

}  // namespace tq_stt::local
