#pragma once

#include <string>
#include <utility>

#include "tq_types/error.hpp"

namespace tq_mcp {

/// The error of the MCP client and of the MCP server.
struct McpError {
  enum class Kind {
    Transport,
    Timeout,
    /// The peer answered with a JSON-RPC error.
    Server,
    StaleApproval,
    ConfirmationRequired,
    InvalidArguments,
    NotFound,
    NetworkPolicy,
    Storage,
    ReadOnly,
  };
  using enum Kind;

  Kind kind;
  std::string message;

  static McpError from(const tq_types::TqError& error);

  /// What the user sees: "MCP transport error: …".
  std::string to_string() const;
  /// `Transport("…")`.
  std::string debug_text() const;

  bool operator==(const McpError&) const = default;
};

template <class T>
using McpResult = tq_base::Result<T, McpError>;

/// `return fail(McpError::NotFound, "…");`
inline std::unexpected<McpError> fail(McpError::Kind kind, std::string message) {
  return std::unexpected(McpError{kind, std::move(message)});
}

}  // namespace tq_mcp
