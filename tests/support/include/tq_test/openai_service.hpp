#pragma once

#include <optional>
#include <string_view>

#include "tq_test/loopback_server.hpp"

// What OpenAI's API refuses, as its reference documents it, so that a loopback server can refuse it too.
namespace tq_test::openai {

/// The 400 reply to an upload to /audio/transcriptions that the service refuses: a response format that the model
/// doesn't write (all but whisper-1 write only "json", or "text", and the diarizing model "diarized_json" too), or a
/// prompt for the diarizing model. None for an upload that it takes.
std::optional<WireReply> refusal_of_transcription(const WireRequest& request);

/// The reply to an upload that it takes: `text` in the response format asked for.
WireReply transcription(const WireRequest& request, std::string_view text);

/// The 400 reply to a chat completion that the service refuses: for a reasoning model (the o-series and the gpt-5
/// family) "max_tokens", or a temperature other than 1. None for a request that it takes.
std::optional<WireReply> refusal_of_chat_completion(const WireRequest& request);

}  // namespace tq_test::openai
