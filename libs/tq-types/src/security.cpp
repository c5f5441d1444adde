#include "tq_types/security.hpp"

#include <format>

namespace tq_types {

std::string ContextGuardDecision::debug_text() const {
  if (const auto* allowed = std::get_if<Allow>(&status))
    return std::format("Allow {{ max_chars: {} }}", allowed->max_chars);
  return std::format("HardBlocked {{ reason: {} }}", tq_base::enum_debug_name(std::get<HardBlocked>(status).reason));
}

}  // namespace tq_types
