#pragma once

#include <optional>
#include <string>
#include <string_view>

// What the service says about a failure, made safe to show.
namespace tq_stt::assemblyai {

/// One line of at most 240 characters and an ellipsis, without the secret or any web address.
std::optional<std::string> sanitize_provider_message(std::string_view message, std::string_view secret);

/// "returned HTTP 401 during audio upload: …".
std::string describe_http_failure(int status, std::string_view stage, std::string_view body, std::string_view secret);

}  // namespace tq_stt::assemblyai
