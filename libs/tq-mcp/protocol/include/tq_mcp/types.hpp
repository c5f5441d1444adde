#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tq_base/json_record.hpp"

// The data types of the Model Context Protocol, under its JSON keys.
namespace tq_mcp {

/// The newest comes first.
inline constexpr auto kProtocolVersions =
    std::to_array<std::string_view>({"2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"});

struct Tool {
  std::string name;
  std::optional<std::string> title;
  std::optional<std::string> description;
  /// Always an object.
  tq_base::Json input_schema = tq_base::Json::object();
  /// The server's own claims, such as "readOnlyHint"; null when it makes none. No policy rests on them.
  tq_base::Json annotations;

  std::optional<bool> read_only_hint() const { return annotations["readOnlyHint"].as_bool(); }
  std::optional<bool> destructive_hint() const { return annotations["destructiveHint"].as_bool(); }

  bool operator==(const Tool&) const = default;
};

struct CallToolResult {
  /// Objects, each with a "type".
  std::vector<tq_base::Json> content;
  std::optional<tq_base::Json> structured_content;
  /// The tool itself failed. For the protocol that is still an answer.
  std::optional<bool> is_error;
  std::optional<tq_base::Json> meta;

  /// A result of one text item.
  static CallToolResult of_text(std::string text, bool is_error = false);

  bool operator==(const CallToolResult&) const = default;
};

}  // namespace tq_mcp

template <>
struct tq_base::JsonCodec<tq_mcp::Tool> {
  static Json write(const tq_mcp::Tool& tool);
  static JsonStatus read(const Json& json, tq_mcp::Tool& tool);
};

template <>
struct tq_base::JsonCodec<tq_mcp::CallToolResult> {
  static Json write(const tq_mcp::CallToolResult& result);
  static JsonStatus read(const Json& json, tq_mcp::CallToolResult& result);
};
