#pragma once

#include <span>
#include <string>
#include <string_view>

#include "tq_pipeline/router.hpp"

namespace tq_pipeline {

/// `reduce` marks the call that merges a Scribe dictation's chunk notes.
std::string build_system_prompt(const PipelineInput& input, std::string_view vocab_hint,
                                std::span<const std::string> dev_references, bool reduce);

std::string build_scribe_map_system_prompt(std::string_view vocab_hint, const tq_types::LanguageConfig& language);

}  // namespace tq_pipeline
