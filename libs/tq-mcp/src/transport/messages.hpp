#pragma once

#include <optional>
#include <variant>

#include "tq_mcp/error.hpp"
#include "tq_mcp/types.hpp"
#include "transport/redactor.hpp"

// What the client says to a server, and how it reads what a server says.
namespace tq_mcp {

/// For one line, one reply body and one event.
inline constexpr std::size_t kMaxMessageBytes = 8 * 1024 * 1024;
/// Of one of those, each member's key counted as one. A value takes 40 bytes or more in the tree where its text may
/// take two, so 8 MiB of `[0,0,…` would build several hundred MiB. A long text is one value, so a real message of any
/// length passes at 32 bytes a value.
inline constexpr std::size_t kMaxMessageValues = kMaxMessageBytes / 32;
/// `what` is "a message", "a reply" or "an event".
std::unexpected<McpError> too_large_error(std::string_view what);
std::unexpected<McpError> too_many_values_error(std::string_view what);

inline constexpr std::string_view kInitializeMethod = "initialize";
inline constexpr std::string_view kInitializedMethod = "notifications/initialized";

struct Response {
  McpResult<tq_base::Json> outcome;
};
struct ServerRequest {
  /// To be sent back.
  tq_base::Json reply;
};
/// Notifications, responses to other requests, and what is no message at all.
struct Ignored {};
using Incoming = std::variant<Ignored, Response, ServerRequest>;

Incoming classify_message(const tq_base::Json& message, std::uint64_t awaited_id, const Redactor& redactor);
/// Text that is not JSON is ignored: servers write their logs between their messages. Text of more than
/// `kMaxMessageValues` values fails as `what`.
McpResult<Incoming> classify_text(std::string_view text, std::string_view what, std::uint64_t awaited_id,
                                  const Redactor& redactor);

tq_base::Json initialize_params();
McpResult<std::string> negotiated_version(const tq_base::Json& initialize_result, const Redactor& redactor);

struct ToolsPage {
  std::vector<Tool> tools;
  std::optional<std::string> next_cursor;
};
McpResult<ToolsPage> parse_tools_page(const tq_base::Json& result, const Redactor& redactor);
McpResult<CallToolResult> parse_call_result(const tq_base::Json& result, const Redactor& redactor);

}  // namespace tq_mcp
