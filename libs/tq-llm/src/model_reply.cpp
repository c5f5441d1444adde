#include "model_reply.hpp"

#include <format>

#include "tq_base/unicode.hpp"
#include "tq_llm/provider.hpp"
#include "tq_security/fencing.hpp"

namespace tq_llm {
namespace {

constexpr std::string_view kEmpty = "sent a reply without any text, so it was not used.";
constexpr std::string_view kCutOff = "so its reply was cut off and not used.";

}  // namespace

bool is_empty_reply(const tq_types::TqError& error) {
  return error.kind == tq_types::TqError::Inference && error.message.ends_with(kEmpty);
}

bool is_cut_reply(const tq_types::TqError& error) {
  return error.kind == tq_types::TqError::Inference && error.message.ends_with(kCutOff);
}

tq_types::TqError cut_reply(std::string_view who, std::uint32_t token_limit) {
  return {tq_types::TqError::Inference,
          std::format("The model on {} was still writing after {} tokens, {}", who, token_limit, kCutOff)};
}

tq_types::TqResult<std::string> usable_reply(std::string_view reply, std::string_view user_prompt,
                                             std::string_view who) {
  std::string text = tq_security::unfence_model_reply(reply, user_prompt);
  if (tq_base::is_blank(text)) return tq_types::fail(tq_types::TqError::Inference, std::format("{} {}", who, kEmpty));
  return text;
}

}  // namespace tq_llm
