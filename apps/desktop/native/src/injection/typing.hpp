#pragma once

#include <string_view>

#include "tq_platform/backend.hpp"

namespace tq_native {

/// Sends the text as key events, without its carriage returns. After false, a part of it may have been typed.
bool type_text(const tq_platform::Backend& backend, std::string_view text);

}  // namespace tq_native
