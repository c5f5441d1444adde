#pragma once

#include <format>

#include "tq_base/process.hpp"
#include "tq_test/check.hpp"
#include "tq_test/sandbox.hpp"

namespace tarnwick_mcp {

using tq_base::Json;
using tq_test::json;
using tq_test::must;

inline tq_base::Command server_command(std::vector<std::string> arguments = {}) {
  return {tq_test::built_program("tarnwick-mcp"), std::move(arguments)};
}

inline std::string request(std::string_view method, std::string_view params = "{}") {
  return std::format(R"({{"jsonrpc":"2.0","id":1,"method":"{}","params":{}}})", method, params);
}

/// A request of the revision without a handshake: `params` is an object's members, or nothing.
inline std::string modern_request(
    std::string_view method, std::string_view params = "", std::string_view version = "2026-07-28",
    std::string_view capabilities = R"("io.modelcontextprotocol/clientCapabilities":{})") {
  return request(method,
                 std::format(R"({{{}{}"_meta":{{"io.modelcontextprotocol/protocolVersion":"{}"{}{}}}}})", params,
                             params.empty() ? "" : ",", version, capabilities.empty() ? "" : ",", capabilities));
}

inline std::string initialize_request(std::string_view version = "2025-11-25") {
  return request("initialize", std::format(R"({{"protocolVersion":"{}"}})", version));
}

/// A running program that answers a line with a line of JSON.
class Peer {
 public:
  explicit Peer(tq_base::Command command) {
    command.errors = tq_base::Redirect::Inherit;
    child_ = must(tq_base::ChildProcess::spawn(command));
  }

  /// Gives the next line that has an id.
  Json ask(const std::string& line) {
    tell(line);
    return next_answer();
  }

  Json next_answer() {
    while (true) {
      if (Json answer = json(next_line()); answer.find("id")) return answer;
    }
  }

  void tell(const std::string& line) { must(child_->write_input(line + '\n')); }

  /// Whether the program's output ends, as it does when the program does, within a time that no healthy run needs.
  bool output_ends() {
    const auto limit = tq_base::WaitLimit::within(std::chrono::minutes(2));
    char block[16 * 1024];
    while (const auto count = child_->read_output(block, limit)) {
      if (*count == 0) return true;
    }
    return false;
  }

  tq_base::ChildProcess& process() { return *child_; }

 private:
  std::string next_line() {
    while (!unread_.contains('\n')) {
      char block[16 * 1024];
      const std::size_t count = must(child_->read_output(block));
      if (count == 0) tq_test::abandon("the program ended without an answer");
      unread_.append(block, count);
    }
    const std::string line = unread_.substr(0, unread_.find('\n'));
    unread_.erase(0, line.size() + 1);
    return line;
  }

  std::unique_ptr<tq_base::ChildProcess> child_;
  std::string unread_;
};

}  // namespace tarnwick_mcp
