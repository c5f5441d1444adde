#pragma once

#include "tq_base/json_codec.hpp"
#include "tq_base/unicode.hpp"
#include "tq_security/fencing.hpp"

namespace tq_notetaker {

/// The record in a model's reply: the whole of it, a code block, or its first balanced group. That last must be an
/// object, or prose such as `We chose ["red"]` would pass for the record in its array form.
template <class Record>
std::optional<Record> read_json_reply(std::string_view reply) {
  auto candidates = tq_security::extract_markdown_fence_blocks(reply);
  candidates.insert(candidates.begin(), tq_base::trim(reply));
  if (const auto group = tq_security::extract_first_balanced_json(reply); group && group->starts_with('{'))
    candidates.push_back(*group);
  for (const std::string_view candidate : candidates) {
    if (auto record = tq_base::from_json_text<Record>(candidate)) return std::move(*record);
  }
  return std::nullopt;
}

}  // namespace tq_notetaker
