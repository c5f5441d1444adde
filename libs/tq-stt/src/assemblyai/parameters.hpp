#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tq_base/json.hpp"
#include "tq_types/stt_provider.hpp"

// Our settings in the service's terms.
namespace tq_stt::assemblyai {

/// In lower case, each once.
tq_types::TqResult<std::vector<std::string>> parse_speech_models(std::string_view provider_id,
                                                                 std::string_view model_name);

/// Nothing asks for detection.
std::optional<std::string> assemblyai_language_code(const std::optional<std::string>& language);

/// The first `cap` terms that the service accepts, each once.
std::vector<std::string> build_keyterms(const std::optional<std::string>& prompt, std::size_t cap);

/// The body of the request that creates a job.
tq_base::Json transcript_request(std::string_view audio_url, std::vector<std::string> speech_models,
                                 const tq_types::SttAudioInput& input);

}  // namespace tq_stt::assemblyai
