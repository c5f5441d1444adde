#include "tq_types/context_rules.hpp"

#include <algorithm>

#include "tq_base/ascii.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"
#include "tq_types/password_managers.hpp"

namespace tq_types {
namespace {

namespace ascii = tq_base::ascii;

constexpr std::string_view kSensitiveAddressWords[] = {"bank", "vault."};
constexpr std::string_view kSensitiveTitleWords[] = {"sign in", "log in", "online banking", "password", "passkey"};

bool is_listed(std::string_view bundle_id, std::span<const std::string> list) {
  return std::ranges::any_of(list,
                             [&](std::string_view entry) { return ascii::equals_ignoring_case(entry, bundle_id); });
}

std::optional<ContextBlockReason> block_reason(const SecurityContext& context,
                                               std::span<const std::string> custom_blocked_bundles) {
  using enum ContextBlockReason;
  if (context.privacy_shield_active) return PrivacyShieldActive;
  if (context.ax_role == kSecureTextFieldRole || context.ax_subrole == kSecureTextFieldRole) return SecureTextField;
  if (context.app_category == AppCategory::PasswordManager || is_password_manager_id(context.bundle_id)) {
    return PasswordManagerApp;
  }
  if (is_listed(context.bundle_id, custom_blocked_bundles)) return CustomBlockedApp;
  if (context.is_url_bar) return BrowserUrlBar;
  if (context.app_category == AppCategory::BankingFinance || is_sensitive_browser_surface(context)) {
    return BankingOrAuthContext;
  }
  return std::nullopt;
}

}  // namespace

ContextGuardDecision evaluate_context_guard(const SecurityContext& context,
                                            std::span<const std::string> custom_blocked_bundles) {
  const auto reason = block_reason(context, custom_blocked_bundles);
  return reason ? ContextGuardDecision::hard_blocked(*reason) : ContextGuardDecision::allow(kMaxContextChars);
}

bool is_sensitive_browser_surface(const SecurityContext& context) {
  const std::string address = ascii::lowercased(context.browser_url.value_or(""));
  const std::string title = ascii::lowercased(context.window_title.value_or(""));
  return tq_base::contains_any(address, kSensitiveAddressWords) || tq_base::contains_any(address, kSensitiveHosts) ||
         tq_base::contains_any(title, kSensitiveTitleWords);
}

std::string clamp_context_window(std::string_view text, std::size_t limit) {
  return std::string(tq_base::first_chars(text, std::min(limit, kMaxContextChars)));
}

}  // namespace tq_types
