#pragma once

#include "tq_security/http_message.hpp"

namespace tq_security {

/// The request that a reply asks for in the place of `request`; nothing when the reply is no usable redirect.
HttpResult<std::optional<HttpRequest>> redirected_request(const HttpRequest& request, int status,
                                                          std::span<const HttpHeader> reply_headers);

}  // namespace tq_security
