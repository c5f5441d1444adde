#pragma once

#include "service/tool_params.hpp"
#include "tq_mcp/server/store.hpp"

namespace tq_mcp {

struct ToolContext {
  McpServerStore& store;
  bool read_only;
  /// Requested when the client no longer waits for the answer.
  std::stop_token stop;
};

/// The text of a result that is flagged as an error.
struct ToolError {
  ToolError(std::string text) : message(std::move(text)) {}
  ToolError(const McpError& error) : message(error.to_string()) {}

  std::string message;
};

template <class T>
using ToolResult = tq_base::Result<T, ToolError>;

inline std::unexpected<ToolError> refuse(std::string message) { return std::unexpected<ToolError>(std::move(message)); }

// An answer that is one record keeps the record's order; the others have their members sorted.
ToolResult<tq_base::Json> search_notes(const ToolContext& context, const SearchNotesParams& params);
ToolResult<tq_base::Json> ask_notes(const ToolContext& context, const AskNotesParams& params);
ToolResult<tq_base::Json> list_snippets(const ToolContext& context, const ListSnippetsParams& params);
ToolResult<tq_base::Json> list_dictionary(const ToolContext& context, const ListDictionaryParams& params);
ToolResult<tq_base::Json> add_dictionary_term(const ToolContext& context, const AddDictionaryTermParams& params);

}  // namespace tq_mcp
