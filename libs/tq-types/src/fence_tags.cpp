#include "tq_types/fence_tags.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "tq_base/ascii.hpp"
#include "tq_base/unicode.hpp"

namespace tq_types {
namespace {

namespace ascii = tq_base::ascii;

// The dictation pipeline's, the providers' dictation prompt's and the notetaker's fences.
constexpr auto kFenceNames = std::to_array<std::string_view>(
    {"untrusted_transcript", "untrusted_context", "untrusted_selection", "untrusted_selected_text"});
constexpr auto kOtherReservedNames = std::to_array<std::string_view>({"system", "instruction"});

/// "<" and ">" are level 0, "&lt;" and "&gt;" level 1, "&amp;lt;" level 2, and so on. No character inside one is
/// "&", "<" or ">", so a text splits into brackets and the rest in one way only, read from anywhere.
struct Bracket {
  bool opens = false;
  std::size_t level = 0;
  std::size_t length = 0;
};

std::optional<Bracket> bracket_at(std::string_view text) {
  if (text.starts_with('<')) return Bracket{true, 0, 1};
  if (text.starts_with('>')) return Bracket{false, 0, 1};
  if (!text.starts_with('&')) return std::nullopt;
  Bracket bracket{.level = 1, .length = 1};
  for (; text.substr(bracket.length).starts_with("amp;"); bracket.length += 4) ++bracket.level;
  const std::string_view rest = text.substr(bracket.length);
  if (!rest.starts_with("lt;") && !rest.starts_with("gt;")) return std::nullopt;
  bracket.opens = rest.starts_with('l');
  bracket.length += 3;
  return bracket;
}

std::string bracket_text(bool opens, std::size_t level) {
  if (level == 0) return opens ? "<" : ">";
  std::string text = "&";
  for (std::size_t more = 1; more < level; ++more) text += "amp;";
  return text + (opens ? "lt;" : "gt;");
}

bool is_one_of(std::string_view name, std::span<const std::string_view> names) {
  return std::ranges::any_of(names, [&](std::string_view known) { return ascii::equals_ignoring_case(name, known); });
}

/// The name that the inside of a tag begins with, after blanks and a "/".
std::string_view name_in(std::string_view inside) {
  inside = tq_base::trim_start(inside);
  if (inside.starts_with('/')) inside = tq_base::trim_start(inside.substr(1));
  const auto end = std::ranges::find_if(inside, [](char c) { return !ascii::is_alphanumeric(c) && c != '_'; });
  return {inside.begin(), end};
}

/// A reserved tag: its opening bracket, what lies between the brackets, and its closing one of the same level.
struct Tag {
  std::size_t level = 0;
  bool names_a_fence = false;
  std::string_view inside;
  std::size_t length = 0;
};

std::optional<Tag> reserved_tag_at(std::string_view text) {
  const auto open = bracket_at(text);
  if (!open || !open->opens) return std::nullopt;
  const std::string_view name = name_in(text.substr(open->length));
  const bool names_a_fence = is_one_of(name, kFenceNames);
  if (!names_a_fence && !is_one_of(name, kOtherReservedNames)) return std::nullopt;
  for (std::size_t at = name.end() - text.begin(); at < text.size(); ++at) {
    const auto close = bracket_at(text.substr(at));
    if (!close) continue;
    if (close->opens || close->level != open->level) return std::nullopt;
    return Tag{open->level, names_a_fence, text.substr(open->length, at - open->length), at + close->length};
  }
  return std::nullopt;
}

std::string with_level(const Tag& tag, std::size_t level) {
  return bracket_text(true, level) + std::string(tag.inside) + bracket_text(false, level);
}

/// Copies `text`, with each reserved tag as `rewrite` gives it.
std::string rewrite_reserved_tags(std::string_view text,
                                  const std::function<std::string(const Tag&, std::string_view)>& rewrite) {
  std::string rewritten;
  rewritten.reserve(text.size());
  while (!text.empty()) {
    if (const auto tag = reserved_tag_at(text)) {
      rewritten += rewrite(*tag, text.substr(0, tag->length));
      text.remove_prefix(tag->length);
    } else {
      rewritten += text.front();
      text.remove_prefix(1);
    }
  }
  return rewritten;
}

}  // namespace

std::size_t fence_tag_length(std::string_view text) {
  const auto tag = reserved_tag_at(text);
  if (!tag || tag->level != 0 || !tag->names_a_fence) return 0;
  const std::string_view name = name_in(tag->inside);
  return tq_base::is_blank({name.end(), tag->inside.end()}) ? tag->length : 0;
}

std::string escape_reserved_tags(std::string_view text) {
  return rewrite_reserved_tags(text, [](const Tag& tag, std::string_view) { return with_level(tag, tag.level + 1); });
}

std::string unescape_reserved_tags(std::string_view text,
                                   const std::function<bool(std::string_view escaped_tag)>& undo) {
  return rewrite_reserved_tags(text, [&](const Tag& tag, std::string_view written) {
    if (tag.level == 0 || (undo && !undo(written))) return std::string(written);
    return with_level(tag, tag.level - 1);
  });
}

}  // namespace tq_types
