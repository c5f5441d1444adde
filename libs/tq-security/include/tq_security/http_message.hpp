#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tq_base/clock.hpp"
#include "tq_base/result.hpp"
#include "tq_base/url.hpp"
#include "tq_base/wipe.hpp"

namespace tq_security {

struct HttpError {
  enum class Kind {
    /// A header, user agent, root certificate or URL scheme that cannot be used. Nothing was sent.
    Invalid,
    /// Name resolution, TCP or the TLS handshake failed. Nothing was sent.
    Connect,
    ConnectTimeout,
    /// The client's `timeout` or `stall_timeout`.
    Timeout,
    /// The request's own `deadline`.
    DeadlinePassed,
    Cancelled,
    Redirect,
    BodyTooLarge,
    /// The exchange broke off, or the peer does not speak HTTP.
    Transport,
    /// For callers: the body arrived, but is not what it should be.
    Decode,
  };
  using enum Kind;

  Kind kind;
  /// May name the host, but never holds the rest of the URL, a header or a body.
  std::string message;

  bool is_timeout() const { return kind == Timeout || kind == ConnectTimeout || kind == DeadlinePassed; }
  bool is_connect() const { return kind == Connect || kind == ConnectTimeout; }
  /// "timeout", else "connection_failed", "decode_error" or "request_error".
  std::string_view class_name() const;
  std::string to_string() const { return message; }
};

template <class T>
using HttpResult = tq_base::Result<T, HttpError>;

bool is_valid_header_name(std::string_view name);
/// No byte below 32 other than tab, and no 127.
bool is_valid_header_value(std::string_view value);

/// Every value is wiped when it goes. One that is not valid fails the request that carries it.
class HttpHeader {
 public:
  HttpHeader(std::string_view name, std::string_view value) : name_(name), value_(value.begin(), value.end()) {}
  /// A credential, `prefix` and then `secret`: `sensitive("Authorization", key.expose(), "Bearer ")`. It never follows
  /// a redirect to another origin.
  static HttpHeader sensitive(std::string_view name, std::string_view secret, std::string_view prefix = {});

  const std::string& name() const { return name_; }
  std::string_view value() const { return {value_.data(), value_.size()}; }
  bool is_sensitive() const { return sensitive_; }
  bool is_valid() const { return is_valid_header_name(name_) && is_valid_header_value(value()); }

 private:
  std::string name_;
  tq_base::WipedVector<char> value_;
  bool sensitive_ = false;
};

/// The first value of that name, in any letter case.
std::optional<std::string_view> find_header(std::span<const HttpHeader> headers, std::string_view name);

enum class HttpMethod { Get, Post, Delete };

struct HttpRequest {
  HttpMethod method = HttpMethod::Get;
  tq_base::Url url;
  /// Sent in this order. A body's Content-Type is the caller's to give.
  std::vector<HttpHeader> headers;
  /// Only a POST has one.
  std::string body;
  /// Bounds this exchange, the reading of the reply's body included, besides the client's own limits.
  tq_base::Instant deadline = tq_base::Instant::max();
};

/// "Not Found" for 404; nothing for a status without a standard phrase.
std::optional<std::string_view> reason_phrase(int status);
/// "404 Not Found", or "599 <unknown status code>".
std::string status_with_reason(int status);

}  // namespace tq_security
