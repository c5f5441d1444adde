#pragma once

#include <string>
#include <string_view>

#include "tq_types/error.hpp"

namespace tq_llm {

/// The reply as callers get it: without the fences and escapes of ours that the model echoed
/// (`tq_security::unfence_model_reply`). A reply with no text left is a failed call (`is_empty_reply`), in words that
/// name `who` answered.
tq_types::TqResult<std::string> usable_reply(std::string_view reply, std::string_view user_prompt,
                                             std::string_view who);

}  // namespace tq_llm
