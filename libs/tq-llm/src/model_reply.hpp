#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tq_types/error.hpp"

namespace tq_llm {

/// The reply as callers get it: without the fences and escapes of ours that the model echoed
/// (`tq_security::unfence_model_reply`). A reply with no text left is a failed call (`is_empty_reply`), in words that
/// name `who` answered.
tq_types::TqResult<std::string> usable_reply(std::string_view reply, std::string_view user_prompt,
                                             std::string_view who);

/// How much a reply that keeps to its output limit can hold. What runs past it is a cut reply (`is_cut_reply`),
/// whether the server said so or not, and its body is not read beyond what such a reply needs.
struct ReplyBound {
  std::uint32_t token_limit = 0;

  /// English runs to about four bytes a token, and other scripts to fewer tokens a byte.
  static constexpr std::size_t kMostBytesPerToken = 8;
  /// JSON may escape each byte in six, and an API says some more around the text.
  static constexpr std::size_t kMostEscapedBytesPerByte = 6, kEnvelopeBytes = 64 * 1024;

  std::size_t text_bytes() const { return std::size_t{token_limit} * kMostBytesPerToken; }
  std::size_t body_bytes() const { return text_bytes() * kMostEscapedBytesPerByte + kEnvelopeBytes; }
};

/// "The model on `who` was still writing after N tokens", in words that `is_cut_reply` knows.
tq_types::TqError cut_reply(std::string_view who, std::uint32_t token_limit);

}  // namespace tq_llm
