#pragma once

#include <optional>
#include <string>
#include <string_view>

// Untrusted text reaches a model only inside the blocks built here, with its reserved tags escaped (fence_tags.hpp).
namespace tq_pipeline {

std::string fence_untrusted_transcript(std::string_view transcript);

/// A blank context or selection gets no block. The transcript's comes last.
std::string build_fenced_user_prompt(std::string_view transcript, std::optional<std::string_view> context,
                                     std::optional<std::string_view> selection);

/// The transcript of any user prompt that the pipeline built (single, chunk or merging call) as it was before fencing
/// and escaping, line breaks included; nothing when the prompt has no transcript block.
std::optional<std::string> unfence_transcript(std::string_view user_prompt);

}  // namespace tq_pipeline
