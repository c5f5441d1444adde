#pragma once

#include <array>

#include "tq_mcp/server/handler.hpp"
#include "tq_mcp/types.hpp"

// What the server answers to each method.
namespace tq_mcp {

/// The revisions that have no handshake: each request says its version, and is served on its own.
inline constexpr auto kModernVersions = std::to_array<std::string_view>({"2026-07-28"});

/// Where a modern request names its version and the client's capabilities.
inline constexpr std::string_view kVersionKey = "io.modelcontextprotocol/protocolVersion";
inline constexpr std::string_view kCapabilitiesKey = "io.modelcontextprotocol/clientCapabilities";

inline constexpr std::int64_t kUnsupportedVersion = -32022;

/// How a request came: after a handshake, or with its version in `_meta`.
enum class Era { Legacy, Modern };

/// The client's version when we serve it, else the newest that we serve.
RpcResult<std::string_view> negotiate_version(const tq_base::Json& initialize_params);

tq_base::Json initialize_result(const ServerInfo& info, std::string_view version);

/// Every version that we serve, the newest first.
tq_base::Json served_versions();

/// Nothing when `meta` asks for a modern version that we serve, with the client's capabilities; else the error that
/// the request gets instead.
std::optional<RpcError> modern_envelope_fault(const tq_base::Json& meta);

/// For any method but "initialize" and "ping" of a handshake. A tool may end early once `stop` is requested.
RpcResult<tq_base::Json> answer_request(const ServerHandler& handler, std::string_view method,
                                        const tq_base::Json& params, std::stop_token stop, Era era);

}  // namespace tq_mcp
