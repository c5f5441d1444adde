#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "gitignore.hpp"
#include "symbols.hpp"
#include "tq_base/ascii.hpp"
#include "tq_base/files.hpp"
#include "tq_base/unicode.hpp"
#include "tq_context/repo_index.hpp"

namespace tq_context {
namespace {

namespace fs = std::filesystem;
using tq_base::FileDescriptor;

constexpr std::size_t kBinaryProbeBytes = 512;

constexpr std::string_view kSkippedDirectories[] = {
    ".git",   "dist",        "venv",        ".next",        ".venv",         ".idea",         "target", ".cargo",
    ".turbo", "__pycache__", ".mypy_cache", "node_modules", ".pytest_cache", ".parcel-cache", ".vscode"};

constexpr std::string_view kBinaryExtensions[] = {
    ".gguf", ".ggml", ".bin",  ".onnx",   ".mlmodel", ".mlmodelc", ".pt",  ".pth",  ".safetensors", ".dylib",
    ".so",   ".dll",  ".a",    ".o",      ".rlib",    ".rmeta",    ".exe", ".wasm", ".png",         ".jpg",
    ".jpeg", ".gif",  ".webp", ".ico",    ".pdf",     ".zip",      ".tar", ".gz",   ".xz",          ".bz2",
    ".7z",   ".dmg",  ".pkg",  ".sqlite", ".db",      ".wav",      ".mp3", ".mp4",  ".mov",         ".m4a",
    ".ogg",  ".flac", ".ttf",  ".otf",    ".woff",    ".woff2",    ".pyc", ".pyo",  ".class",       ".jar"};

ContextError io_error(std::error_code cause) { return {ContextError::Io, cause.message()}; }

/// A directory or a regular file.
struct Entry {
  fs::path location;
  /// Made UTF-8, so it may not lead back to the file.
  std::string name;
  bool is_directory = false;
};

ContextResult<std::vector<Entry>> list_sorted(const fs::path& directory) {
  std::vector<Entry> entries;
  std::error_code error;
  for (fs::directory_iterator item(directory, error); !error && item != fs::end(item); item.increment(error)) {
    const bool is_link = item->is_symlink(error);
    const bool is_directory = !error && !is_link && item->is_directory(error);
    const bool is_file = !error && !is_link && item->is_regular_file(error);
    if (error) break;
    if (!is_directory && !is_file) continue;
    entries.push_back({item->path(), tq_base::to_utf8_lossy(item->path().filename().native()), is_directory});
  }
  if (error) return std::unexpected(io_error(error));
  std::ranges::stable_sort(entries, {}, &Entry::name);
  return entries;
}

/// A file that can't be read as text counts as absent.
std::vector<GitIgnoreRule> gitignore_rules_among(std::span<const Entry> entries) {
  const auto file = std::ranges::find(entries, ".gitignore", &Entry::name);
  if (file == entries.end()) return {};
  const std::string text = tq_base::read_file(file->location).value_or("");
  return tq_base::is_valid_utf8(text) ? parse_gitignore(text) : std::vector<GitIgnoreRule>{};
}

bool is_clutter(const Entry& entry) {
  return entry.name == ".DS_Store" || entry.name.starts_with("._") ||
         (entry.is_directory && std::ranges::contains(kSkippedDirectories, entry.name));
}

bool has_binary_extension(const fs::path& file) {
  return std::ranges::contains(kBinaryExtensions, tq_base::ascii::lowercased(file.extension().native()));
}

/// Reads on until `content` has `size` bytes or the file ends.
ContextResult<void> read_up_to(const FileDescriptor& file, std::size_t size, std::string& content) {
  std::size_t filled = content.size();
  content.resize(size);
  while (filled < size) {
    const ssize_t count = ::read(file.number(), content.data() + filled, size - filled);
    if (count == 0) break;
    if (count > 0) filled += count;
    if (count < 0 && errno != EINTR) return std::unexpected(io_error(tq_base::last_os_error().error()));
  }
  content.resize(filled);
  return {};
}

class Walk {
 public:
  Walk(RepoIndex& index, const IndexOptions& options) : index_(index), options_(options) {}

  /// `prefix` is the directory's path from the root, ending in "/" unless it is empty.
  ContextResult<void> walk_dir(const fs::path& directory, const std::string& prefix, std::size_t depth) {
    if (depth > options_.max_depth) {
      index_.truncated = true;
      return {};
    }
    TQ_TRY(const std::vector<Entry> entries, list_sorted(directory));
    scopes_.push_back({prefix});
    if (options_.respect_gitignore) scopes_.back().rules = gitignore_rules_among(entries);

    for (const Entry& entry : entries) {
      if (is_full_) break;
      const std::string path = prefix + entry.name;
      if (is_clutter(entry) || is_ignored(scopes_, path, entry.is_directory)) continue;
      TQ_CHECK(entry.is_directory ? walk_dir(entry.location, path + '/', depth + 1) : add_file(entry.location, path));
    }
    scopes_.pop_back();
    return {};
  }

 private:
  ContextResult<void> add_file(const fs::path& location, const std::string& path) {
    if (index_.files.size() >= options_.max_files) return end_as_truncated();
    if (has_binary_extension(location)) return {};
    std::error_code error;
    const std::uint64_t size = fs::file_size(location, error);
    if (error) return std::unexpected(io_error(error));
    if (size > options_.max_file_bytes) return {};

    // Since it was listed, the entry may have become a link or a pipe.
    TQ_TRY(const FileDescriptor file,
           FileDescriptor::open(location, O_RDONLY | O_NOFOLLOW | O_NONBLOCK).transform_error(io_error));
    std::string content;
    TQ_CHECK(read_up_to(file, std::min(size, kBinaryProbeBytes), content));
    if (content.contains('\0')) return {};

    const std::optional<SourceLanguage> language = source_language_from_path(location);
    index_.files.push_back({path, size, language});
    if (index_.symbols.size() >= options_.max_symbols) return end_as_truncated();
    if (!language) return {};
    TQ_CHECK(read_up_to(file, size, content));
    return add_symbols(*language, path, content);
  }

  ContextResult<void> add_symbols(SourceLanguage language, std::string_view path, std::string_view source) {
    if (!tq_base::is_valid_utf8(source)) return {};
    TQ_TRY(const SyntaxTree tree, parsers_.parse(language, source));
    if (!tree) return {};
    for (IndexedSymbol& symbol : extract_symbols_from_tree(language, path, source, ts_tree_root_node(tree.get()))) {
      if (index_.symbols.size() >= options_.max_symbols) return end_as_truncated();
      index_.symbols.push_back(std::move(symbol));
    }
    return {};
  }

  ContextResult<void> end_as_truncated() {
    index_.truncated = is_full_ = true;
    return {};
  }

  RepoIndex& index_;
  const IndexOptions& options_;
  LanguageParsers parsers_;
  std::vector<ScopedGitIgnore> scopes_;
  bool is_full_ = false;
};

}  // namespace

ContextResult<RepoIndex> RepoIndex::index_workspace(const fs::path& root, const IndexOptions& options) {
  std::error_code error;
  if (!fs::exists(root, error)) {
    return std::unexpected(
        ContextError{ContextError::Io, "workspace root does not exist: " + tq_base::to_utf8_lossy(root.native())});
  }
  RepoIndex index{fs::canonical(root, error)};
  if (error) index.root = root;
  TQ_CHECK(Walk(index, options).walk_dir(index.root, "", 0));
  return index;
}

}  // namespace tq_context
