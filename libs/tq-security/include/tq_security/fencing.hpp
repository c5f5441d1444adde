#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tq_base/json_codec.hpp"
#include "tq_types/error.hpp"

// Outside text reaches a model only as data, and the model's JSON is dug out of whatever it wraps it in.
namespace tq_security {

/// Puts each text between its tags, with the reserved tags in it escaped (tq_types/fence_tags.hpp). An empty context
/// is left out.
std::string fence_untrusted_payload(std::string_view transcript, std::optional<std::string_view> context = {});

/// Appends the paragraph that tells the model what the tags mean.
std::string build_fenced_system_instruction(std::string_view system_prompt);

/// A model's reply without the markup of ours that it echoed: our fence tags, in any case, that open or close it or
/// stand alone on a line, and the escaping of each reserved tag that `user_prompt` holds so escaped. A tag in the
/// middle of prose stays, and so does every other entity. A reply that was only markup is empty.
std::string unfence_model_reply(std::string_view reply, std::string_view user_prompt);

/// The contents of the closed Markdown code blocks.
std::vector<std::string_view> extract_markdown_fence_blocks(std::string_view text);

/// From the first "{" or "[" to its closer. A later opener is never tried.
std::optional<std::string_view> extract_first_balanced_json(std::string_view text);

/// Offers `read` the whole reply, then each code block, then the first balanced group, until it accepts one.
tq_types::TqResult<void> read_fenced_json(std::string_view reply,
                                          const std::function<tq_base::JsonStatus(std::string_view)>& read);

template <class Record>
tq_types::TqResult<Record> parse_fenced_json_output(std::string_view reply) {
  Record record{};
  TQ_CHECK(read_fenced_json(reply, [&](std::string_view text) -> tq_base::JsonStatus {
    TQ_TRY(record, tq_base::from_json_text<Record>(text));
    return {};
  }));
  return record;
}

}  // namespace tq_security
