#include "gitignore.hpp"

#include <optional>
#include <ranges>

#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"

namespace tq_context {
namespace {

/// Only the latest wildcard is ever retried, so no pattern takes more than quadratic time.
bool wildcard_match(const auto& pattern, const auto& items, auto wildcard, auto fits) {
  std::size_t next = 0;
  std::optional<std::size_t> after_wildcard;
  std::size_t swallowed_to = 0;
  for (std::size_t item = 0; item < items.size();) {
    if (next < pattern.size() && pattern[next] == wildcard) {
      after_wildcard = ++next;
      swallowed_to = item;
    } else if (next < pattern.size() && fits(pattern[next], items[item])) {
      ++next;
      ++item;
    } else if (after_wildcard) {
      next = *after_wildcard;
      item = ++swallowed_to;
    } else {
      return false;
    }
  }
  while (next < pattern.size() && pattern[next] == wildcard) ++next;
  return next == pattern.size();
}

bool take_prefix(std::string_view& text, char prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(1);
  return true;
}

std::optional<GitIgnoreRule> parse_rule(std::string_view line) {
  if (line.starts_with('#')) return std::nullopt;
  GitIgnoreRule rule;
  rule.negated = take_prefix(line, '!');
  if (line.starts_with("\\#") || line.starts_with("\\!")) line.remove_prefix(1);
  rule.dir_only = line.ends_with('/');
  if (rule.dir_only) line.remove_suffix(1);
  rule.anchored = take_prefix(line, '/') || line.contains('/');
  if (line.empty()) return std::nullopt;
  rule.pattern = line;
  return rule;
}

bool matches(const GitIgnoreRule& rule, std::string_view path, bool is_directory) {
  if (rule.dir_only && !is_directory) return false;
  if (rule.anchored) return glob_match_segments(rule.pattern, path);
  return glob_match_segment(rule.pattern, path.substr(path.rfind('/') + 1));
}

}  // namespace

bool glob_match_segment(std::string_view pattern, std::string_view name) {
  if (pattern.find_first_of("*?") == pattern.npos) return pattern == name;
  return wildcard_match(tq_base::decode_utf8(pattern), tq_base::decode_utf8(name), U'*',
                        [](char32_t wanted, char32_t c) { return wanted == '?' || wanted == c; });
}

bool glob_match_segments(std::string_view pattern, std::string_view path) {
  return wildcard_match(tq_base::split(pattern, '/'), tq_base::split(path, '/'), "**", glob_match_segment);
}

std::vector<GitIgnoreRule> parse_gitignore(std::string_view text) {
  std::vector<GitIgnoreRule> rules;
  for (const std::string_view line : tq_base::split_lines(text)) {
    if (auto rule = parse_rule(tq_base::trim(line))) rules.push_back(std::move(*rule));
  }
  return rules;
}

bool is_ignored(std::span<const ScopedGitIgnore> scopes, std::string_view path, bool is_directory) {
  for (const ScopedGitIgnore& scope : std::views::reverse(scopes)) {
    for (const GitIgnoreRule& rule : std::views::reverse(scope.rules)) {
      if (matches(rule, path.substr(scope.base.size()), is_directory)) return !rule.negated;
    }
  }
  return false;
}

}  // namespace tq_context
