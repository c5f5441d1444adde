#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "tq_base/result.hpp"

namespace tq_e2e {

/// A trained model of the model hub (`trained_whisper_model`), installed in the program's data folder as a download
/// installs it: the file where the registry keeps it, then its quantized copy, and active for speech. The error is why
/// there is none.
tq_base::Result<std::filesystem::path, std::string> install_trained_whisper_model(std::string_view repository,
                                                                                  std::string_view model_id,
                                                                                  std::string_view display_name);

}  // namespace tq_e2e
