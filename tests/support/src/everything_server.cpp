#include "tq_test/everything_server.hpp"

#include <format>

#include "tq_test/check.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_test {
namespace {

std::string everything_script() {
  return checkout_path() / "node_modules/@modelcontextprotocol/server-everything/dist/index.js";
}

}  // namespace

tq_base::Command everything_server_command() {
  return {.program = "node", .arguments = {everything_script(), "stdio"}};
}

NodeHttpServer::NodeHttpServer(const std::vector<std::string>& script_and_arguments) {
  tq_base::Command command{.program = "node",
                           .arguments = {"--import", checkout_path() / "tests/support/node/loopback_only.mjs"},
                           .errors = tq_base::Redirect::Inherit};
  command.arguments.append_range(script_and_arguments);
  process_ = must(tq_base::ChildProcess::spawn(command));

  const auto limit = tq_base::WaitLimit::within(std::chrono::minutes(2));
  for (char next = 0; must(process_->read_output({&next, 1}, limit)) == 1 && next != '\n';) port_ += next;
  if (port_.empty()) abandon("the server ended before it listened");
}

tq_base::Url NodeHttpServer::url(std::string_view path) const {
  return must(tq_base::Url::parse(std::format("http://127.0.0.1:{}{}", port_, path)));
}

NodeHttpServer start_everything_http_server() { return NodeHttpServer({everything_script(), "streamableHttp"}); }

}  // namespace tq_test
