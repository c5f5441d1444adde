#pragma once

#include <curl/curl.h>

#include <vector>

#include "http/root_store.hpp"
#include "tq_base/guarded.hpp"
#include "tq_security/http_client.hpp"

namespace tq_security {

using CurlEasy = tq_base::Owned<CURL, curl_easy_cleanup>;
using CurlMulti = tq_base::Owned<CURLM, curl_multi_cleanup>;
using CurlList = tq_base::Owned<curl_slist, curl_slist_free_all>;

struct HttpClientState {
  PqcHttpClientOptions options;
  /// Null for the public roots.
  RootStore own_roots;
  /// Each keeps its connections alive, and serves one transfer at a time.
  tq_base::Guarded<std::vector<CurlMulti>> idle;
};

inline std::unexpected<HttpError> http_failure(HttpError::Kind kind, std::string message) {
  return std::unexpected(HttpError{kind, std::move(message)});
}

/// An idle handle of the client, or a new one.
HttpResult<CurlMulti> take_multi(HttpClientState& client);

/// A request that is ready to run.
struct CurlRequest {
  CurlList headers;
  CurlEasy easy;
};

/// The result points into both arguments.
HttpResult<CurlRequest> prepare_request(const HttpClientState& client, const HttpRequest& request);

}  // namespace tq_security
