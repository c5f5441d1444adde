#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tq_base/json_record.hpp"

// The chat records that local servers and cloud services have in common.
namespace tq_llm {

inline tq_base::Json chat_message(std::string_view role, std::string_view content) {
  return tq_base::Json::object({{"role", role}, {"content", content}});
}

inline tq_base::Json chat_messages(std::string_view system_prompt, std::string_view user_prompt) {
  return tq_base::Json::array({chat_message("system", system_prompt), chat_message("user", user_prompt)});
}

struct ChatMessage {
  std::string content;
  TQ_JSON_RECORD(ChatMessage, content)
};

/// Ollama's whole reply, and one of OpenAI's choices. Either API says "length" when the output limit cut the reply.
struct ChatAnswer {
  ChatMessage message;
  std::optional<std::string> finish_reason;
  std::optional<std::string> done_reason;

  bool was_cut() const { return finish_reason == "length" || done_reason == "length"; }
  TQ_JSON_RECORD(ChatAnswer, message, finish_reason, done_reason)
};

struct OpenAiChatResponse {
  std::vector<ChatAnswer> choices;
  TQ_JSON_RECORD(OpenAiChatResponse, choices)
};

}  // namespace tq_llm
