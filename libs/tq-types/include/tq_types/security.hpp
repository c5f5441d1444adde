#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tq_base/json_record.hpp"

namespace tq_types {

enum class AppCategory {
  WorkChat,
  Email,
  CodeIde,
  Terminal,
  DocsNotes,
  Browser,
  Social,
  Meeting,
  PasswordManager,
  BankingFinance,
  Unknown
};
TQ_ENUM_NAMES(AppCategory, "work_chat", "email", "code_ide", "terminal", "docs_notes", "browser", "social", "meeting",
              "password_manager", "banking_finance", "unknown")

/// The focused application, as the context guard sees it.
struct SecurityContext {
  std::string bundle_id;
  std::string app_name;
  AppCategory app_category = AppCategory::Unknown;
  std::optional<std::string> ax_role;
  std::optional<std::string> ax_subrole;
  bool is_url_bar = false;
  std::optional<std::string> window_title;
  std::optional<std::string> browser_url;
  bool developer_mode_active = false;
  bool privacy_shield_active = false;

  bool operator==(const SecurityContext&) const = default;
  TQ_JSON_RECORD(SecurityContext, bundle_id, app_name, app_category, ax_role, ax_subrole, is_url_bar, window_title,
                 browser_url, developer_mode_active, privacy_shield_active)
};

enum class ContextBlockReason {
  SecureTextField,
  PasswordManagerApp,
  BankingOrAuthContext,
  BrowserUrlBar,
  PrivacyShieldActive,
  CustomBlockedApp
};
TQ_ENUM_NAMES(ContextBlockReason, "secure_text_field", "password_manager_app", "banking_or_auth_context",
              "browser_url_bar", "privacy_shield_active", "custom_blocked_app")

struct ContextGuardDecision {
  struct Allow {
    static constexpr std::string_view kJsonTag = "allow";
    std::size_t max_chars = 0;
    bool operator==(const Allow&) const = default;
    TQ_JSON_RECORD(Allow, max_chars)
  };
  struct HardBlocked {
    static constexpr std::string_view kJsonTag = "hard_blocked";
    ContextBlockReason reason{};
    bool operator==(const HardBlocked&) const = default;
    TQ_JSON_RECORD(HardBlocked, reason)
  };

  std::variant<Allow, HardBlocked> status = Allow{0};

  static ContextGuardDecision allow(std::size_t max_chars) { return {Allow{max_chars}}; }
  static ContextGuardDecision hard_blocked(ContextBlockReason reason) { return {HardBlocked{reason}}; }

  bool is_hard_blocked() const { return std::holds_alternative<HardBlocked>(status); }
  /// "Allow { max_chars: 500 }" or "HardBlocked { reason: SecureTextField }".
  std::string debug_text() const;

  bool operator==(const ContextGuardDecision&) const = default;

  static constexpr std::string_view kJsonName = "ContextGuardDecision";
  void json_fields(auto& fields) {
    fields.add_tag("status", status);
    fields.add_alternative(status);
  }
};

enum class RetentionPolicy { Ephemeral, TwentyFourHours, Forever };
TQ_ENUM_NAMES(RetentionPolicy, "ephemeral", "twenty_four_hours", "forever")

struct PrivacyPolicyConfig {
  /// Hollin Mode: nothing leaves the machine.
  bool air_gapped_local_only = false;
  RetentionPolicy retention_policy = RetentionPolicy::TwentyFourHours;
  bool store_raw_audio_for_reprocess = false;
  /// Further applications whose context is never read.
  std::vector<std::string> custom_blocked_bundles;
  bool scrub_emails_in_context = false;

  bool operator==(const PrivacyPolicyConfig&) const = default;
  TQ_JSON_RECORD(PrivacyPolicyConfig, air_gapped_local_only, retention_policy, store_raw_audio_for_reprocess,
                 custom_blocked_bundles, scrub_emails_in_context)
};

enum class SensitivePatternKind {
  ApiKeyOrToken,
  PrivateKeyBlock,
  CreditCardNumber,
  SocialSecurityNumber,
  BearerCredential,
  EmailAddress
};
TQ_ENUM_NAMES(SensitivePatternKind, "api_key_or_token", "private_key_block", "credit_card_number",
              "social_security_number", "bearer_credential", "email_address")

/// One replaced span, counted in characters of the text that the scrubber was given.
struct PiiRedaction {
  SensitivePatternKind kind{};
  std::size_t start_char = 0;
  std::size_t end_char = 0;
  std::string replacement;

  bool operator==(const PiiRedaction&) const = default;
  TQ_JSON_RECORD(PiiRedaction, kind, start_char, end_char, replacement)
};

/// What the guard saw and did for one dictation.
struct LiveContextInspection {
  tq_base::Timestamp timestamp;
  SecurityContext security_context;
  ContextGuardDecision guard_decision;
  /// Scrubbed and cut to the budget; empty when blocked.
  std::string sanitized_context_preview;
  std::vector<PiiRedaction> redactions_applied;
  std::vector<std::string> resolved_dev_symbols;

  TQ_JSON_RECORD(LiveContextInspection, timestamp, security_context, guard_decision, sanitized_context_preview,
                 redactions_applied, resolved_dev_symbols)
};

}  // namespace tq_types
