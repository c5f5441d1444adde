#include "tq_types/context_rules.hpp"

#include "tq_test/check.hpp"

namespace tq_types {
namespace {

TEST(ContextGuard, TheFirstRuleThatMatchesDecides) {
  using enum ContextBlockReason;
  const std::vector<std::string> custom{"Com.Example.Ledger"};
  const std::pair<SecurityContext, std::optional<ContextBlockReason>> rows[] = {
      {{.ax_role = "AXSecureTextField", .privacy_shield_active = true}, PrivacyShieldActive},
      {{.app_category = AppCategory::PasswordManager, .ax_subrole = "AXSecureTextField"}, SecureTextField},
      {{.ax_subrole = "axsecuretextfield"}, std::nullopt},
      {{.bundle_id = "COM.BITWARDEN.DESKTOP", .is_url_bar = true}, PasswordManagerApp},
      {{.bundle_id = "com.bitwarden.desktop.helper"}, std::nullopt},
      {{.bundle_id = "com.example.ledger", .is_url_bar = true}, CustomBlockedApp},
      {{.app_category = AppCategory::BankingFinance, .is_url_bar = true}, BrowserUrlBar},
      {{.app_category = AppCategory::BankingFinance}, BankingOrAuthContext},
      {{.app_category = AppCategory::Email, .window_title = "Your PASSWORD"}, BankingOrAuthContext},
      {{.browser_url = "https://example.com/riverBank"}, BankingOrAuthContext},
      {{.browser_url = "https://dashboard.stripe.com/login"}, BankingOrAuthContext},
      {{.window_title = "Notes", .browser_url = "https://stripe.com/docs"}, std::nullopt},
  };
  for (const auto& [context, reason] : rows) {
    const auto expected = reason ? ContextGuardDecision::hard_blocked(*reason) : ContextGuardDecision::allow(500);
    EXPECT_EQ(evaluate_context_guard(context, custom).debug_text(), expected.debug_text())
        << tq_base::to_json(context).dump();
  }
}

TEST(ContextWindow, CountsCharactersAndNeverExceedsItsCeiling) {
  EXPECT_EQ(clamp_context_window("héllo", 2), "hé");
  EXPECT_EQ(clamp_context_window("héllo", 0), "");
  EXPECT_EQ(clamp_context_window(std::string(600, 'x'), 10'000).size(), 500u);
}

}  // namespace
}  // namespace tq_types
