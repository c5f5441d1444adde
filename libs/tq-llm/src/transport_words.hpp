#pragma once

#include <chrono>
#include <string_view>

#include "tq_security/http_message.hpp"
#include "tq_types/error.hpp"

namespace tq_llm {

/// Where a request went, as the user knows it: "LM Studio at http://localhost:1234", or "OpenAI".
struct Service {
  std::string_view name;
  /// A server that the user runs, rather than one on the internet.
  bool runs_here = false;
  std::chrono::milliseconds request_timeout;
};

/// Why a request got no reply, as a sentence for the user. It holds no more of the URL than `name` does.
tq_types::TqError transport_failure(const Service& service, const tq_security::HttpError& error);

}  // namespace tq_llm
