#pragma once

#include <optional>
#include <string_view>

#include "tq_platform/phrases.hpp"

namespace tq_native::accessibility_status {

/// What a screen reader says for a dictation's status; nothing for an unknown key.
std::optional<std::string> announcement(std::string_view key, const tq_platform::Phrases& phrases);

}  // namespace tq_native::accessibility_status
