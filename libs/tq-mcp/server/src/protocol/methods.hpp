#pragma once

#include "tq_mcp/server/handler.hpp"

// What the server answers to each method.
namespace tq_mcp {

/// The client's version when we serve it, else the newest that we serve.
RpcResult<std::string_view> negotiate_version(const tq_base::Json& initialize_params);

tq_base::Json initialize_result(const ServerInfo& info, std::string_view version);

/// For any method but "initialize" and "ping". A tool may end early once `stop` is requested.
RpcResult<tq_base::Json> answer_request(const ServerHandler& handler, std::string_view method,
                                        const tq_base::Json& params, std::stop_token stop);

}  // namespace tq_mcp
