#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tq_base/enum_names.hpp"
#include "tq_base/result.hpp"

namespace tq_context {

struct ContextError {
  enum class Kind { Io, Parse };
  using enum Kind;

  Kind kind;
  std::string message;

  std::string to_string() const;
};

template <class T>
using ContextResult = tq_base::Result<T, ContextError>;

/// JavaScript counts as `Tsx`.
enum class SourceLanguage { Rust, TypeScript, Tsx, Python };

std::optional<SourceLanguage> source_language_from_path(const std::filesystem::path& path);

enum class SymbolKind : std::uint8_t { Function, Struct, Trait, Enum, Class, Interface, Method, TypeAlias };
TQ_ENUM_NAMES(SymbolKind, "function", "struct", "trait", "enum", "class", "interface", "method", "type_alias")

struct IndexedFile {
  /// From the root, joined by "/". Always UTF-8: other bytes of a name are replaced.
  std::string path;
  std::uint64_t size_bytes = 0;
  std::optional<SourceLanguage> language;
};

struct IndexedSymbol {
  std::string name;
  std::string path;
  /// The type or trait that a method belongs to.
  std::optional<std::string> container;
  /// Both count from 1, the column in bytes.
  std::size_t line = 0;
  std::size_t column = 0;
  SymbolKind kind{};
};

struct IndexOptions {
  /// Reaching this or `max_symbols` ends the walk.
  std::size_t max_files = 5000;
  /// Larger files are not listed.
  std::uint64_t max_file_bytes = 1024 * 1024;
  /// Directories further below the root are left out.
  std::size_t max_depth = 16;
  std::size_t max_symbols = 25000;
  bool respect_gitignore = true;
};

/// The text files of a code workspace and the declarations in them: depth first, names in byte order.
struct RepoIndex {
  /// Canonical.
  std::filesystem::path root;
  std::vector<IndexedFile> files;
  std::vector<IndexedSymbol> symbols;
  /// The limit on files, symbols or depth left something out.
  bool truncated = false;

  /// Blocks. Follows no symbolic link below the root. One unreadable file or directory fails the whole index.
  static ContextResult<RepoIndex> index_workspace(const std::filesystem::path& root, const IndexOptions& options);
  static ContextResult<RepoIndex> index_default(const std::filesystem::path& root) { return index_workspace(root, {}); }
};

/// The first `limit` distinct names.
std::vector<std::string> unique_symbol_names(const RepoIndex& index, std::size_t limit);

}  // namespace tq_context
