#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tq_base/url.hpp"

namespace tq_test {

struct FormPart {
  std::string content;
  std::string filename;
  std::string content_type;
};

/// A request as it came over the wire.
struct WireRequest {
  std::string method;
  /// The path with its query.
  std::string target;
  /// By lower-case name.
  std::map<std::string, std::string> headers;
  std::string body;
  /// A multipart body arrives here, by field name.
  std::map<std::string, FormPart> form;

  std::optional<std::string> header(const std::string& lowercase_name) const;
};

struct WireReply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::map<std::string, std::string> headers;
  /// Says nothing at all until the server is destroyed.
  bool silent = false;
};

/// An HTTP server on 127.0.0.1 that stands in for a service and remembers what it was asked. Link tq-loopback.
class LoopbackServer {
 public:
  /// The handler is called on the server's threads, for every method and path.
  using Handler = std::function<WireReply(const WireRequest&)>;

  explicit LoopbackServer(Handler handler);
  explicit LoopbackServer(WireReply always);
  /// On the port where a program looks for the service. Fails the test when the port is taken.
  LoopbackServer(Handler handler, int port);
  ~LoopbackServer();

  int port() const;
  tq_base::Url url(std::string_view path = "/") const;
  std::vector<WireRequest> requests() const;

 private:
  struct Running;
  std::unique_ptr<Running> running_;
};

}  // namespace tq_test
