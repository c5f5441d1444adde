#pragma once

#include <csignal>
#include <string>
#include <vector>

#include "tq_base/strings.hpp"
#include "tq_test/check.hpp"
#include "tq_test/sandbox.hpp"
#include "transport/stdio_connector.hpp"

namespace tq_mcp {

/// A server that is a shell script. In it `next` reads a message, `reply MEMBERS` and `say TEXT` answer that, and
/// `handshake` opens the session.
class ScriptedServer {
 public:
  explicit ScriptedServer(const std::string& body) : program_(folder_.write_script("server", kFunctions + body)) {}

  std::shared_ptr<McpClientConnector> connector(McpTimeouts timeouts = kPatient) const {
    return tq_test::must(StdioMcpConnector::create({.command = program_, .env = {{"TOKEN", "hunter2"}}}, timeouts));
  }

  std::string display_text() const { return "'" + program_ + "'"; }
  std::vector<std::string> received() const { return lines_of(".log"); }
  std::size_t times_started() const { return lines_of(".pids").size(); }
  bool is_running() const {
    return std::ranges::any_of(lines_of(".pids"),
                               [](const std::string& pid) { return ::kill(std::stoi(pid), 0) == 0; });
  }

  static constexpr McpTimeouts kPatient{std::chrono::minutes(2), std::chrono::minutes(2), std::chrono::minutes(2)};

 private:
  static constexpr const char* kFunctions = R"(
echo $$ >> "$0.pids"
next() { IFS= read -r line || exit 0; printf '%s\n' "$line" >> "$0.log"; id=${line#*\"id\":}; id=${id%%,*}; }
reply() { printf '{"jsonrpc":"2.0","id":%s,%s}\n' "$id" "$1"; }
say() { reply '"result":{"content":[{"type":"text","text":"'"$1"'"}]}'; }
handshake() { next; reply '"result":{"protocolVersion":"2025-06-18"}'; next; }
)";

  std::vector<std::string> lines_of(const char* suffix) const {
    const std::string text = tq_base::read_file(program_ + suffix).value_or("");
    const auto lines = tq_base::split_lines(text);
    return {lines.begin(), lines.end()};
  }

  tq_test::TempDir folder_;
  std::string program_;
};

/// The first text of a result, or the text of the error.
inline std::string text_of(const McpResult<CallToolResult>& result) {
  return result ? std::string(result->content.at(0)["text"].as_string().value()) : result.error().to_string();
}

inline std::string call(McpClientConnector& connector, std::stop_token stop = {}) {
  return text_of(connector.call_tool("tool", tq_base::Json::object(), std::move(stop)));
}

}  // namespace tq_mcp
