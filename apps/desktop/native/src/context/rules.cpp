#include "context/rules.hpp"

#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"
#include "tq_platform/focus.hpp"
#include "tq_types/context_rules.hpp"
#include "tq_types/password_managers.hpp"

namespace tq_native {
namespace {

namespace role = tq_platform::role;
using tq_base::to_lowercase;

constexpr std::string_view kKnownBrowserBundles[] = {
    "com.apple.safari",        "com.google.chrome",   "com.brave.browser",
    "com.microsoft.edgemac",   "org.mozilla.firefox", "company.thebrowser.browser",
    "com.operasoftware.opera", "com.vivaldi.vivaldi", "com.kagi.kagimacos"};
constexpr std::string_view kDerivedBrowserPrefixes[] = {"com.google.chrome.", "org.chromium.", "com.brave.browser.",
                                                        "com.microsoft.edgemac.", "company.thebrowser."};
constexpr std::string_view kVirtualMachineBundlePrefixes[] = {"com.parallels.", "com.vmware.", "com.utmapp.",
                                                              "org.virtualbox."};
constexpr std::string_view kStrongAddressBarHints[] = {
    "omnibox", "address and search", "address bar", "search or enter website", "web address",
    "url bar", "location bar"};
constexpr std::string_view kWeakAddressBarHints[] = {"url", "address", "location"};

bool has_any_prefix(std::string_view bundle_id, std::span<const std::string_view> prefixes) {
  const std::string id = to_lowercase(tq_base::trim(bundle_id));
  return std::ranges::any_of(prefixes, [&](std::string_view prefix) { return id.starts_with(prefix); });
}

std::string joined_in_lower_case(const ElementLabels& labels) {
  std::vector<std::string> present;
  for (const auto& label : {labels.identifier, labels.description, labels.title}) {
    if (label) present.push_back(to_lowercase(*label));
  }
  return tq_base::join(present, " ");
}

bool is_banking_or_sign_in(const FocusedPlace& place) {
  return tq_types::is_sensitive_browser_surface({.window_title = place.window_title.transform(to_lowercase),
                                                 .browser_url = place.browser_url.transform(to_lowercase)});
}

}  // namespace

std::optional<ContextHardBlockReason> evaluate_hard_block(const FocusedPlace& place, bool privacy_shield_active) {
  using enum ContextHardBlockReason;
  if (privacy_shield_active) return PrivacyShieldActive;
  if (detect_secure_field(place.element)) return SecureTextField;
  if (tq_types::is_password_manager_id(place.bundle_id)) return PasswordManagerApp;
  if (place.is_url_bar) return BrowserUrlBar;
  if (is_banking_or_sign_in(place)) return BankingOrAuthContext;
  return std::nullopt;
}

bool detect_secure_field(const ElementKind& element) {
  return element.is_protected || element.role == role::kSecureTextField || element.subrole == role::kSecureTextField;
}

bool is_entry_field(const ElementKind& element) {
  return element.role == role::kTextField || element.role == role::kComboBox || element.subrole == role::kSearchField;
}

bool is_likely_browser_address_bar(std::string_view bundle_id, const ElementKind& element, const ElementLabels& labels,
                                   bool inside_toolbar) {
  if (!is_entry_field(element)) return false;
  const std::string hints = joined_in_lower_case(labels);
  if (tq_base::contains_any(hints, kStrongAddressBarHints)) return true;
  // A page's own forms ask for addresses too.
  if (is_known_or_derived_browser_bundle(bundle_id)) return inside_toolbar;
  return tq_base::contains_any(hints, kWeakAddressBarHints);
}

bool is_known_browser_bundle(std::string_view bundle_id) {
  return std::ranges::contains(kKnownBrowserBundles, to_lowercase(bundle_id));
}

bool is_known_or_derived_browser_bundle(std::string_view bundle_id) {
  return is_known_browser_bundle(tq_base::trim(bundle_id)) || has_any_prefix(bundle_id, kDerivedBrowserPrefixes);
}

bool is_virtual_machine_host_bundle(std::string_view bundle_id) {
  return has_any_prefix(bundle_id, kVirtualMachineBundlePrefixes);
}

}  // namespace tq_native
