#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include "tq_mcp/types.hpp"

namespace tq_mcp {

namespace rpc_code {
inline constexpr std::int64_t kResourceNotFound = -32002;
}  // namespace rpc_code

/// A request's failure, as the client gets it.
struct RpcError {
  std::int64_t code;
  std::string message;
  /// Null when there is none.
  tq_base::Json data = nullptr;

  std::string to_string() const { return std::to_string(code) + ": " + message; }
};

template <class T>
using RpcResult = tq_base::Result<T, RpcError>;

inline std::unexpected<RpcError> rpc_failure(std::int64_t code, std::string message) {
  return std::unexpected(RpcError{code, std::move(message)});
}

struct ServerInfo {
  std::string name;
  std::string version;
  std::string instructions;
};

struct Resource {
  std::string uri;
  std::string name;
  std::string title;
  std::string description;
  std::string mime_type;

  static constexpr std::string_view kJsonName = "Resource";
  void json_fields(auto& fields) {
    fields.add("uri", uri);
    fields.add("name", name);
    fields.add("title", title);
    fields.add("description", description);
    fields.add("mimeType", mime_type);
  }
};

struct ResourceText {
  std::string uri;
  std::string mime_type;
  std::string text;

  static constexpr std::string_view kJsonName = "ResourceText";
  void json_fields(auto& fields) {
    fields.add("uri", uri);
    fields.add("mimeType", mime_type);
    fields.add("text", text);
  }
};

/// What a server of tools and resources decides for itself; the protocol does the rest. Called from several threads.
class ServerHandler {
 public:
  virtual ~ServerHandler() = default;

  virtual ServerInfo get_info() const = 0;
  virtual std::vector<Tool> list_tools() const = 0;
  /// `arguments` is an object. A tool's own failure is a result, flagged as an error. A tool may end early once `stop`
  /// is requested.
  virtual RpcResult<CallToolResult> call_tool(std::string_view name, const tq_base::Json& arguments,
                                              std::stop_token stop) const = 0;
  virtual std::vector<Resource> resource_descriptors() const = 0;
  virtual RpcResult<ResourceText> read_resource(std::string_view uri) const = 0;
};

}  // namespace tq_mcp
