#pragma once

#include <chrono>
#include <cstddef>
#include <limits>
#include <memory>
#include <stop_token>

#include "tq_security/http_message.hpp"

// The one HTTP client: HTTP/1.1, over TLS 1.3 alone, with the hybrid post-quantum key exchange first and compiled-in
// roots.
namespace tq_security {

class HttpTransfer;
struct HttpClientState;

/// An absent limit is no limit.
struct PqcHttpClientOptions {
  /// For TCP and the TLS handshake.
  std::optional<std::chrono::milliseconds> connect_timeout;
  /// From sending to the end of the reply's body, redirects included.
  std::optional<std::chrono::milliseconds> timeout;
  /// For one wait in which no byte moves either way.
  std::optional<std::chrono::milliseconds> stall_timeout;
  std::optional<std::string> user_agent;
  /// At most nine, and never from HTTPS to plain HTTP off this machine. Otherwise a 3xx is a reply like any other.
  bool follow_redirects = false;
  /// False uses the proxy that the environment names, but never for a loopback host.
  bool no_proxy = true;
  /// PEM certificates to trust in place of the compiled-in roots.
  std::optional<std::string> trusted_roots_pem;
};

/// A reply whose status and headers have arrived. Its body comes only as fast as it is read, under the limits and the
/// stop token of its request; dropping the reply abandons the rest. For one thread at a time; may outlive its client.
class HttpResponse {
 public:
  explicit HttpResponse(std::unique_ptr<HttpTransfer> transfer);
  HttpResponse(HttpResponse&&) noexcept;
  HttpResponse& operator=(HttpResponse&&) noexcept;
  ~HttpResponse();

  int status() const;
  bool is_success() const { return status() >= 200 && status() <= 299; }
  /// The first value of that name, in any letter case, without the blanks around it.
  std::optional<std::string_view> header(std::string_view name) const;
  std::optional<std::uint64_t> content_length() const;

  /// Waits for more of the body. Empty at its end; a body cut short is an error. Valid until the next read.
  HttpResult<std::string_view> next_chunk();
  /// The rest of the body, or `BodyTooLarge` as soon as it is declared or seen to exceed `max_bytes`.
  HttpResult<std::string> read_body(std::size_t max_bytes = std::numeric_limits<std::size_t>::max());
  /// At most `max_bytes` of the body; what follows them is lost.
  HttpResult<std::string> read_body_start(std::size_t max_bytes);

 private:
  std::unique_ptr<HttpTransfer> transfer_;
};

/// Copies share their idle connections. Safe from any thread.
class HttpClient {
 public:
  /// Blocks until the reply's headers are in; any status is a success. A POST is never sent a second time unasked.
  HttpResult<HttpResponse> send(HttpRequest request, std::stop_token stop = {}) const;

 private:
  friend HttpResult<HttpClient> build_pqc_http_client(const PqcHttpClientOptions& options);
  explicit HttpClient(std::shared_ptr<HttpClientState> state) : state_(std::move(state)) {}

  std::shared_ptr<HttpClientState> state_;
};

/// Cheap enough to call for each request: the roots are parsed once, by the process's first TLS handshake.
HttpResult<HttpClient> build_pqc_http_client(const PqcHttpClientOptions& options);

/// The client of a speech or language model provider's API: one user agent for all, no redirect, no proxy.
HttpResult<HttpClient> build_provider_http_client(std::chrono::milliseconds connect_timeout,
                                                  std::chrono::milliseconds request_timeout);

}  // namespace tq_security
