#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "tq_base/json.hpp"

// JSON-RPC 2.0 messages. Their own members are written in ascending order.
namespace tq_mcp {

namespace rpc_code {
inline constexpr std::int64_t kParseError = -32700;
inline constexpr std::int64_t kInvalidRequest = -32600;
inline constexpr std::int64_t kMethodNotFound = -32601;
inline constexpr std::int64_t kInvalidParams = -32602;
inline constexpr std::int64_t kInternalError = -32603;
}  // namespace rpc_code

tq_base::Json request_message(std::uint64_t id, std::string_view method, const std::optional<tq_base::Json>& params);
tq_base::Json notification_message(std::string_view method);

/// `id` is the request's, of whatever type.
tq_base::Json result_message(tq_base::Json id, tq_base::Json result);
tq_base::Json error_message(tq_base::Json id, std::int64_t code, std::string_view message);

}  // namespace tq_mcp
