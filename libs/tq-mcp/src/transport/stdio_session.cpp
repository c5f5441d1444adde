#include "transport/stdio_session.hpp"

#include <format>

#include "tq_base/unicode.hpp"
#include "tq_mcp/jsonrpc.hpp"
#include "transport/messages.hpp"

namespace tq_mcp {
namespace {

using namespace std::chrono_literals;
using tq_base::Json;
using tq_base::WaitLimit;

constexpr auto kExitGrace = 500ms;
constexpr auto kLastErrorsGrace = 300ms;

/// A pipe that is always ready never looks at the limit, so a flood would outlast it.
tq_base::IoResult<void> check_limit(const WaitLimit& limit) {
  if (limit.stop.stop_requested()) return std::unexpected(std::make_error_code(std::errc::operation_canceled));
  if (std::chrono::steady_clock::now() >= limit.deadline)
    return std::unexpected(std::make_error_code(std::errc::timed_out));
  return {};
}

std::unexpected<McpError> io_failure(std::string_view action, std::error_code cause) {
  if (cause == std::errc::timed_out) return fail(McpError::Timeout, {});
  return fail(McpError::Transport, std::format("could not {} the MCP server process: {}", action, cause.message()));
}

}  // namespace

StdioSession::StdioSession(std::unique_ptr<tq_base::ChildProcess> child, const Redactor& redactor)
    : child_(std::move(child)),
      redactor_(redactor),
      error_reader_([this](std::stop_token stop) { collect_errors({.stop = std::move(stop)}); }) {}

McpResult<void> StdioSession::initialize(const WaitLimit& limit) {
  TQ_TRY(const Json result, request(kInitializeMethod, initialize_params(), limit));
  TQ_CHECK(negotiated_version(result, redactor_));
  return send(notification_message(kInitializedMethod), limit);
}

McpResult<Json> StdioSession::request(std::string_view method, const std::optional<Json>& params,
                                      const WaitLimit& limit) {
  const std::uint64_t id = next_id_++;
  TQ_CHECK(send(request_message(id, method, params), limit));
  while (true) {
    TQ_TRY(const auto line, read_line(limit));
    TQ_TRY(Incoming incoming, classify_text(tq_base::trim(tq_base::to_utf8_lossy(line)), "a message", id, redactor_));
    if (auto* response = std::get_if<Response>(&incoming)) return std::move(response->outcome);
    if (const auto* asked = std::get_if<ServerRequest>(&incoming)) TQ_CHECK(send(asked->reply, limit));
  }
}

bool StdioSession::is_usable() const {
  const auto status = child_->wait(WaitLimit::within(0s));
  return !write_failed_ && !status && status.error() == std::errc::timed_out;
}

std::string StdioSession::shutdown() {
  child_->close_input();
  static_cast<void>(child_->wait(WaitLimit::within(kExitGrace)));
  // Also after a clean exit, for what it started.
  child_->kill();
  error_reader_ = {};
  collect_errors(WaitLimit::within(kLastErrorsGrace));
  return tail_.lock()->text(redactor_);
}

McpResult<void> StdioSession::send(const Json& message, const WaitLimit& limit) {
  if (const auto in_time = check_limit(limit); !in_time) return io_failure("write to", in_time.error());
  const auto written = child_->write_input(message.dump() + '\n', limit);
  if (written) return {};
  write_failed_ = true;
  return io_failure("write to", written.error());
}

McpResult<std::string> StdioSession::read_line(const WaitLimit& limit) {
  while (true) {
    const std::size_t line_end = unread_.find('\n');
    line_ += unread_.substr(0, line_end);
    unread_.remove_prefix(line_end == unread_.npos ? unread_.size() : line_end + 1);
    if (line_.size() > kMaxMessageBytes) return too_large_error("a message");
    if (line_end != unread_.npos) return std::exchange(line_, {});

    const auto count = check_limit(limit).and_then([&] { return child_->read_output(block_, limit); });
    if (!count) return io_failure("read from", count.error());
    if (*count == 0) return fail(McpError::Transport, "MCP server process closed its output before replying");
    unread_ = {block_.data(), *count};
  }
}

void StdioSession::collect_errors(const WaitLimit& limit) {
  std::array<char, 64 * 1024> block;
  do {
    const std::size_t count = child_->read_errors(block, limit).value_or(0);
    if (count == 0) return;
    tail_.lock()->append({block.data(), count});
  } while (check_limit(limit));
}

}  // namespace tq_mcp
