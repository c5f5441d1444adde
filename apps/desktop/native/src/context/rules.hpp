#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tq_base/enum_names.hpp"

// Which places are off limits, judged from what was read about them.
namespace tq_native {

enum class ContextHardBlockReason {
  PrivacyShieldActive,
  SecureTextField,
  PasswordManagerApp,
  BrowserUrlBar,
  BankingOrAuthContext
};
TQ_ENUM_NAMES(ContextHardBlockReason, "privacy_shield_active", "secure_text_field", "password_manager_app",
              "browser_url_bar", "banking_or_auth_context")

struct ElementKind {
  std::optional<std::string> role;
  std::optional<std::string> subrole;
  /// By its own mark or an ancestor's.
  bool is_protected = false;
};

struct ElementLabels {
  std::optional<std::string> identifier;
  std::optional<std::string> description;
  std::optional<std::string> title;
};

struct FocusedPlace {
  std::string bundle_id;
  ElementKind element;
  bool is_url_bar = false;
  std::optional<std::string> window_title;
  std::optional<std::string> browser_url;
};

std::optional<ContextHardBlockReason> evaluate_hard_block(const FocusedPlace& place, bool privacy_shield_active);

bool detect_secure_field(const ElementKind& element);
/// Only such an element can be an address bar.
bool is_entry_field(const ElementKind& element);
bool is_likely_browser_address_bar(std::string_view bundle_id, const ElementKind& element, const ElementLabels& labels,
                                   bool inside_toolbar);

bool is_known_browser_bundle(std::string_view bundle_id);
bool is_known_or_derived_browser_bundle(std::string_view bundle_id);
bool is_virtual_machine_host_bundle(std::string_view bundle_id);

}  // namespace tq_native
