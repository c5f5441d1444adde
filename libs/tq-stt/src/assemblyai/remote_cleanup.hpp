#pragma once

#include <string_view>

#include "tq_stt/cloud.hpp"

namespace tq_stt::assemblyai {

/// Deletes a job in the background, once, unless the settings or Hollin Mode forbid it. A failure is only logged.
void begin_remote_cleanup(const cloud::CloudClientBase& base, std::string_view key, std::string_view job_path);

}  // namespace tq_stt::assemblyai
