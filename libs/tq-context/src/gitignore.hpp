#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tq_context {

/// "*" is any run of characters and "?" any one. There are no classes and no escapes.
bool glob_match_segment(std::string_view pattern, std::string_view name);

/// A segment "**" is any number of segments, also none.
bool glob_match_segments(std::string_view pattern, std::string_view path);

struct GitIgnoreRule {
  std::string pattern;
  bool negated = false;
  bool dir_only = false;
  /// Matched against the path from the file's folder, not against the name alone.
  bool anchored = false;
};

/// The rules of one .gitignore file.
struct ScopedGitIgnore {
  /// The file's folder from the root, ending in "/"; empty for the root.
  std::string base;
  std::vector<GitIgnoreRule> rules;
};

std::vector<GitIgnoreRule> parse_gitignore(std::string_view text);

/// `scopes` are those of the folders above `path`, outermost first. The last rule that matches decides.
bool is_ignored(std::span<const ScopedGitIgnore> scopes, std::string_view path, bool is_directory);

}  // namespace tq_context
