#pragma once

#include <optional>
#include <string>

#include "tq_types/error.hpp"

// Every string crosses the native module's boundary through these.
namespace tq_os_bridge::native_adapter {

/// Fails, with that kind of error, when the text holds a NUL, which would cut it short.
tq_types::TqResult<std::string> to_c_string(std::string_view text,
                                            tq_types::TqError::Kind kind = tq_types::TqError::OsBridge);

/// Copies a string of the native module, repairing its UTF-8, and releases it. Nothing for a null pointer.
std::optional<std::string> take_json_string(char* text);

}  // namespace tq_os_bridge::native_adapter
