#include "state/workspace.hpp"

#include <ranges>

namespace tq_desktop {
namespace {

constexpr std::size_t kSampleFiles = 15;
constexpr std::size_t kSampleSymbols = 20;

}  // namespace

WorkspaceIndexSummary WorkspaceIndexSummary::from_cached(const CachedRepoIndex& cached) {
  const tq_context::RepoIndex& index = *cached.index;
  WorkspaceIndexSummary summary{.workspace_root = index.root.string(),
                                .indexed_files = index.files.size(),
                                .indexed_symbols = index.symbols.size(),
                                .sample_symbols = tq_context::unique_symbol_names(index, kSampleSymbols),
                                .indexed_at = cached.indexed_at};
  for (const auto& file : index.files | std::views::take(kSampleFiles)) summary.sample_files.push_back(file.path);
  return summary;
}

tq_context::ContextResult<CachedRepoIndex> index_and_cache_workspace(AppState& state,
                                                                     const std::filesystem::path& root) {
  TQ_TRY(auto index, tq_context::RepoIndex::index_default(root));
  const CachedRepoIndex cached{std::make_shared<const tq_context::RepoIndex>(std::move(index)), state.clock.now()};
  state.workspace_index.replace(cached);
  return cached;
}

}  // namespace tq_desktop
