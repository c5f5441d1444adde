#pragma once

#include "tq_mcp/server/handler.hpp"

// What the server answers to each method.
namespace tq_mcp {

/// The client's version when we know it, else our newest.
RpcResult<std::string_view> negotiate_version(const tq_base::Json& initialize_params);

tq_base::Json initialize_result(const ServerInfo& info, std::string_view version);

/// For any method but "initialize" and "ping", in a session of that `version`.
RpcResult<tq_base::Json> answer_request(const ServerHandler& handler, std::string_view version, std::string_view method,
                                        const tq_base::Json& params);

}  // namespace tq_mcp
