#pragma once

#include <optional>

#include "tq_base/json.hpp"

namespace tq_mcp {

/// The id of the message that `text` begins, when it comes before the text is cut off, and is one that a request
/// may have.
std::optional<tq_base::Json> leading_id(std::string_view text);

}  // namespace tq_mcp
