#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tq_types/stt_provider.hpp"

// How the engines read their input.
namespace tq_stt {

tq_types::TqResult<void> ensure_has_samples(const tq_types::SttAudioInput& input);
tq_types::TqResult<std::string> encode_wav(const tq_types::SttAudioInput& input);

/// "auto" in any ASCII case, and nothing around it.
bool is_auto(std::string_view language);

/// Trimmed; nothing for a blank one or "auto".
std::optional<std::string> named_language(const std::optional<std::string>& language);

/// Trimmed; nothing for a blank one.
std::optional<std::string> trimmed_text(const std::optional<std::string>& text);

}  // namespace tq_stt
