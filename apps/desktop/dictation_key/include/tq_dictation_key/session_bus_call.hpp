#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace tq_dictation_key {

/// Why a call came to nothing: with an error name, the called side's answer; without, the bus was not reached or
/// broke off.
struct CallFailure {
  std::string error_name;
  std::string message;
};

/// As long as a bus's own clients wait by default.
inline constexpr int kCallTimeoutSeconds = 25;

/// Activates an action of a program on the session bus, over a connection of its own, and waits for the answer for at
/// most `kCallTimeoutSeconds`. A bare socket and no library: a compositor starts this on every key, and what it costs
/// to start is the key's latency.
std::expected<void, CallFailure> activate_action_on_session_bus(std::string_view destination, std::string_view path,
                                                                std::string_view action, std::string_view parameter);

}  // namespace tq_dictation_key
