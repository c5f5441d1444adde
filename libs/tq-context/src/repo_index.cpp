#include "tq_context/repo_index.hpp"

#include <unordered_set>

#include "tq_base/ascii.hpp"

namespace tq_context {

std::string ContextError::to_string() const {
  return (kind == Io ? "I/O error: " : "failed to parse source file: ") + message;
}

std::optional<SourceLanguage> source_language_from_path(const std::filesystem::path& path) {
  const std::string extension = tq_base::ascii::lowercased(path.extension().native());
  const auto is = [&](auto... extensions) { return ((extension == extensions) || ...); };
  if (is(".rs")) return SourceLanguage::Rust;
  if (is(".ts", ".mts", ".cts")) return SourceLanguage::TypeScript;
  if (is(".tsx", ".js", ".jsx", ".mjs", ".cjs")) return SourceLanguage::Tsx;
  if (is(".py", ".pyi")) return SourceLanguage::Python;
  return std::nullopt;
}

std::vector<std::string> unique_symbol_names(const RepoIndex& index, std::size_t limit) {
  std::vector<std::string> names;
  std::unordered_set<std::string_view> seen;
  for (const IndexedSymbol& symbol : index.symbols) {
    if (names.size() == limit) break;
    if (seen.insert(symbol.name).second) names.push_back(symbol.name);
  }
  return names;
}

}  // namespace tq_context
