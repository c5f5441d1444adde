#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// The tags that fence untrusted text in every prompt of ours, and the one escaping that keeps such text from writing
// them. A reserved tag is "<", an optional "/", a reserved name in any case, anything but brackets and ">"; blanks may
// stand around the "/" and after the name. The reserved names are the fences' and "system" and "instruction".
namespace tq_types {

/// The length of the fence tag that `text` begins with, such as "</UNTRUSTED_TRANSCRIPT >", or 0. Only blanks may
/// follow the name.
std::size_t fence_tag_length(std::string_view text);

/// Raises the brackets of every reserved tag one level: "<" becomes "&lt;", "&lt;" becomes "&amp;lt;" and so on, and
/// ">" likewise. Nothing else changes: no text can then close or open a fence, and every text comes back whole from
/// `unescape_reserved_tags`.
std::string escape_reserved_tags(std::string_view text);

/// Lowers the brackets of each escaped reserved tag one level, only those for which `undo` says so when it is given.
/// It is asked with the escaped tag as written.
std::string unescape_reserved_tags(std::string_view text,
                                   const std::function<bool(std::string_view escaped_tag)>& undo = {});

}  // namespace tq_types
