#pragma once

#include <functional>

#include "tq_pipeline/fencing.hpp"
#include "tq_pipeline/router.hpp"

namespace tq_pipeline {

/// A model that records its calls and, unless told otherwise, answers with the transcript it was given.
struct EchoClient : LlmClient {
  struct Call {
    std::string system_prompt;
    std::string user_prompt;
  };

  explicit EchoClient(std::string name) : name(std::move(name)) {}

  std::string id() const override { return name; }

  tq_types::TqResult<std::string> complete(std::string_view system_prompt, std::string_view user_prompt,
                                           std::stop_token) const override {
    calls.emplace_back(std::string(system_prompt), std::string(user_prompt));
    return reply(unfence_transcript(user_prompt).value());
  }

  std::string name;
  std::function<tq_types::TqResult<std::string>(std::string transcript)> reply = [](std::string text) { return text; };
  mutable std::vector<Call> calls;
};

}  // namespace tq_pipeline
