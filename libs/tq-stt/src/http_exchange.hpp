#pragma once

#include <chrono>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

#include "tq_base/json_record.hpp"
#include "tq_security/http_client.hpp"
#include "tq_types/error.hpp"
#include "tq_types/stt_provider.hpp"

// What every engine behind HTTP shares. No error made here holds a URL, a key or a reply's body.
namespace tq_stt::net {

/// It follows no redirect and uses no proxy.
tq_types::TqResult<std::shared_ptr<const tq_security::HttpClient>> build_http_client(
    std::chrono::milliseconds connect_timeout, std::chrono::milliseconds request_timeout);

/// "STT provider 'id' " and then `what`.
tq_types::TqError provider_error(std::string_view provider_id, std::string_view what);
tq_types::TqError cancelled_error(std::string_view provider_id);
/// Tells only the class of the failure.
tq_types::TqError sanitize_transport_error(std::string_view provider_id, const tq_security::HttpError& error);

tq_types::TqResult<tq_security::HttpHeader> authorization_header(std::string_view key, std::string_view prefix = {});

/// The most that a reply to the transcription of `input` can need: a transcript of speech faster than anybody's, and
/// the service's words around it.
std::size_t transcript_reply_limit(const tq_types::SttAudioInput& input);

/// Sends the request, and gives the text of a reply with a 2xx status. A body past `max_bytes` fails as soon as it is
/// declared or seen to be, having held no more of it.
tq_types::TqResult<std::string> fetch_text(const tq_security::HttpClient& http, std::string_view provider_id,
                                           tq_security::HttpRequest request, std::size_t max_bytes,
                                           std::stop_token stop);

/// Without what the reader quotes from the reply, which may echo the key.
tq_types::TqError invalid_json_error(std::string_view provider_id, const tq_base::JsonError& error);

template <class Reply>
tq_types::TqResult<Reply> parse_reply(std::string_view provider_id, std::string_view text) {
  auto reply = tq_base::from_json_text<Reply>(text);
  if (!reply) return std::unexpected(invalid_json_error(provider_id, reply.error()));
  return std::move(*reply);
}

}  // namespace tq_stt::net
