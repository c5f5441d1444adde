#include "dictation/workspace_references.hpp"

#include <algorithm>

#include "state/workspace.hpp"
#include "tq_base/log.hpp"
#include "tq_base/unicode.hpp"
#include "tq_context/at_file.hpp"

namespace tq_desktop {
namespace {

constexpr std::size_t kMaxSymbolNames = 250;

std::optional<CachedRepoIndex> index_for(AppState& state, const std::optional<std::string>& workspace_root) {
  auto cached = state.workspace_index.copy();
  if (!workspace_root || tq_base::is_blank(*workspace_root)) return cached;
  const std::filesystem::path root = tq_base::trim(*workspace_root);
  std::error_code ignored;
  if (cached && std::filesystem::equivalent(cached->index->root, root, ignored)) return cached;

  auto built = index_and_cache_workspace(state, root);
  if (built) return std::move(*built);
  tq_base::log::warn("tq_desktop::dictation", "workspace not indexed", {{"error", built.error().to_string()}});
  return std::nullopt;
}

}  // namespace

std::vector<std::string> resolve_workspace_references(AppState& state, const std::optional<std::string>& workspace_root,
                                                      tq_pipeline::PipelineInput& input) {
  const auto cached = index_for(state, workspace_root);
  if (!cached) return {};
  const tq_context::RepoIndex& index = *cached->index;

  for (const auto& file : index.files) input.workspace_references.push_back("@" + file.path);
  input.workspace_references.append_range(tq_context::unique_symbol_names(index, kMaxSymbolNames));

  const auto references = tq_context::resolve_spoken_at_references(input.raw_text, index);
  input.raw_text = tq_context::apply_resolved_references(input.raw_text, references);
  std::vector<std::string> found;
  for (const auto& reference : references) found.push_back(reference.insert_text);
  return found;
}

std::vector<std::string> merge_references(std::vector<std::string> first, std::span<const std::string> second) {
  first.append_range(second);
  std::vector<std::string> merged;
  for (std::string& reference : first) {
    if (!std::ranges::contains(merged, reference)) merged.push_back(std::move(reference));
  }
  return merged;
}

}  // namespace tq_desktop
