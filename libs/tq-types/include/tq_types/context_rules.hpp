#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "tq_types/security.hpp"

// Whether the text near the cursor may be read at all.
namespace tq_types {

inline constexpr std::size_t kMaxContextChars = 500;
inline constexpr std::string_view kSecureTextFieldRole = "AXSecureTextField";
inline constexpr std::string_view kSearchFieldRole = "AXSearchField";

/// Banks, payment services, sign-in pages and password managers. The native reader's own guard uses them too.
inline constexpr auto kSensitiveHosts = std::to_array<std::string_view>(
    {"chase.com", "wellsfargo.com", "citi.com", "capitalone.com", "hsbc.com", "paypal.com", "stripe.com/login",
     "accounts.google.com", "login.microsoftonline.com", "appleid.apple.com", "okta.com", "1password.com",
     "bitwarden.com"});

ContextGuardDecision evaluate_context_guard(const SecurityContext& context,
                                            std::span<const std::string> custom_blocked_bundles);

/// Whether the address or the title speaks of banking or signing in. It is asked of every application.
bool is_sensitive_browser_surface(const SecurityContext& context);

/// The first `limit` characters, and never more than `kMaxContextChars`.
std::string clamp_context_window(std::string_view text, std::size_t limit);

}  // namespace tq_types
