#pragma once

#include <array>
#include <functional>

#include "http/curl_setup.hpp"

namespace tq_security {

/// One request and its reply. It makes progress only inside its own calls, so an unread body stays with the peer.
class HttpTransfer {
 public:
  struct Limits {
    /// When the client's `timeout` runs out.
    tq_base::Instant timeout_at;
    std::stop_token stop;
  };

  /// Sends the request and waits for the reply's headers.
  static HttpResult<std::unique_ptr<HttpTransfer>> open(std::shared_ptr<HttpClientState> client,
                                                        std::shared_ptr<const HttpRequest> request, Limits limits);
  ~HttpTransfer();

  int status() const { return status_; }
  std::span<const HttpHeader> headers() const { return headers_; }
  HttpResult<std::string_view> next_chunk();

 private:
  HttpTransfer(std::shared_ptr<HttpClientState> client, std::shared_ptr<const HttpRequest> request, Limits limits);

  HttpResult<void> attach();
  HttpResult<void> run_until(const std::function<bool()>& ready);
  HttpResult<void> check_limits() const;
  HttpResult<void> perform();
  void wait_for_activity(tq_base::Instant until) const;
  curl_off_t bytes_moved() const;
  HttpError failure() const;

  void take_header_line(std::string_view line);
  static int on_connected(void* self, char*, char*, int, int);
  static std::size_t on_header(char* bytes, std::size_t, std::size_t count, void* self);
  static std::size_t on_body(char* bytes, std::size_t, std::size_t count, void* self);

  const std::shared_ptr<HttpClientState> client_;
  const std::shared_ptr<const HttpRequest> request_;
  const Limits limits_;
  std::array<char, CURL_ERROR_SIZE> error_text_{};
  CurlMulti multi_;
  CurlRequest curl_;

  bool sent_ = false;
  /// Zero until the headers are complete.
  int status_ = 0;
  std::vector<HttpHeader> headers_;
  std::string unread_;
  std::string chunk_;
  std::optional<CURLcode> outcome_;
};

}  // namespace tq_security
