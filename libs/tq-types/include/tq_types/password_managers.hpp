#pragma once

#include <algorithm>
#include <array>
#include <string_view>

#include "tq_base/ascii.hpp"

namespace tq_types {

/// Bundle identifiers and executable names.
inline constexpr auto kPasswordManagerIds = std::to_array<std::string_view>(
    {"com.1password.1password", "com.agilebits.onepassword7", "com.bitwarden.desktop", "com.apple.Passwords",
     "com.apple.keychainaccess", "org.keepassxc.keepassxc", "com.dashlane.Dashlane", "com.lastpass.LastPass",
     "com.enpass.Enpass", "1password.exe", "bitwarden.exe", "keepass.exe", "keepassxc.exe", "dashlane.exe",
     "lastpass.exe", "enpass.exe", "credentialuibroker.exe"});

/// Compares whole, ignoring ASCII case.
constexpr bool is_password_manager_id(std::string_view identifier) {
  return std::ranges::any_of(kPasswordManagerIds, [&](std::string_view entry) {
    return tq_base::ascii::equals_ignoring_case(entry, identifier);
  });
}

}  // namespace tq_types
