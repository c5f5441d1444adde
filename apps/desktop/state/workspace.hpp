#pragma once

#include "state/app_state.hpp"
#include "tq_context/repo_index.hpp"

namespace tq_desktop {

struct WorkspaceIndexSummary {
  std::string workspace_root;
  std::size_t indexed_files = 0;
  std::size_t indexed_symbols = 0;
  std::vector<std::string> sample_files;
  std::vector<std::string> sample_symbols;
  tq_base::Timestamp indexed_at;

  static WorkspaceIndexSummary from_cached(const CachedRepoIndex& cached);

  TQ_JSON_RECORD(WorkspaceIndexSummary, workspace_root, indexed_files, indexed_symbols, sample_files, sample_symbols,
                 indexed_at)
};

/// Indexes the folder, holding no lock, and makes that the state's index.
tq_context::ContextResult<CachedRepoIndex> index_and_cache_workspace(AppState& state,
                                                                     const std::filesystem::path& root);

}  // namespace tq_desktop
