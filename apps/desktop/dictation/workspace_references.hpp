#pragma once

#include <span>

#include "state/app_state.hpp"
#include "tq_pipeline/router.hpp"

namespace tq_desktop {

/// Rewrites the files and symbols that a developer dictation names, gives the pipeline the workspace's names, and
/// returns the references that were found. With no workspace, or one that can't be indexed, it does nothing.
std::vector<std::string> resolve_workspace_references(AppState& state, const std::optional<std::string>& workspace_root,
                                                      tq_pipeline::PipelineInput& input);

/// Each once, in the order of its first mention.
std::vector<std::string> merge_references(std::vector<std::string> first, std::span<const std::string> second);

}  // namespace tq_desktop
