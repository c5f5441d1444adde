#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tq_base/process.hpp"
#include "tq_base/url.hpp"

// The MCP project's "everything" server. Among its tools are echo(message) and get-sum(a, b).
namespace tq_test {

/// Speaks on its standard streams.
tq_base::Command everything_server_command();

/// A Node program that serves HTTP, kept to a free port of 127.0.0.1 whatever it asks for. It goes with this object.
class NodeHttpServer {
 public:
  /// Returns once the program listens.
  explicit NodeHttpServer(const std::vector<std::string>& script_and_arguments);

  tq_base::Url url(std::string_view path) const;

 private:
  std::unique_ptr<tq_base::ChildProcess> process_;
  std::string port_;
};

/// Speaks streamable HTTP at `url("/mcp")`.
NodeHttpServer start_everything_http_server();

}  // namespace tq_test
