#include "commands/privacy.hpp"

#include <format>

#include "tq_mcp/registry.hpp"
#include "tq_storage/repos/audit.hpp"
#include "tq_storage/repos/settings.hpp"

namespace tq_desktop {
namespace {

using tq_storage::AuditRepo;
using tq_types::PrivacyPolicyConfig;

constexpr std::uint64_t kDefaultAuditLimit = 200;
constexpr std::uint64_t kMaxAuditLimit = 1000;

struct AuditIntegrityReport {
  bool valid = false;
  std::size_t total_events = 0;
  tq_base::Timestamp checked_at;
  std::optional<std::uint64_t> failure_sequence;
  std::string message;

  TQ_JSON_RECORD(AuditIntegrityReport, valid, total_events, checked_at, failure_sequence, message)
};

/// Hands the policy to everybody who keeps a copy. The caller holds `changing.privacy_policy`.
TqResult<void> apply_policy(AppState& state, Frontend& frontend, const PrivacyPolicyConfig& policy) {
  TQ_CHECK(state.storage.with_conn([&](auto& db) { return tq_storage::SettingsRepo::set_privacy_policy(db, policy); }));
  state.enforce_privacy_policy(policy);
  state.router.lock()->air_gapped = policy.air_gapped_local_only;
  state.mcp_registry->set_privacy_policy(policy);
  frontend.set_tray_check(TrayToggle::HollinMode, policy.air_gapped_local_only);
  TQ_CHECK(state.rebuild_router());
  TQ_CHECK(state.record_audit(
      tq_types::AuditAction::ContextEvaluated, "privacy_policy",
      std::format("updated privacy policy hollin_mode={} retention={} scrub_emails={}", policy.air_gapped_local_only,
                  tq_base::enum_debug_name(policy.retention_policy), policy.scrub_emails_in_context)));
  return {};
}

PrivacyPolicyConfig get_privacy_policy_impl(AppState& state) { return state.privacy_policy.copy(); }

TqResult<PrivacyPolicyConfig> update_privacy_policy_impl(AppState& state, Frontend& frontend,
                                                         const PrivacyPolicyConfig& policy) {
  const std::scoped_lock changing(state.changing.privacy_policy);
  TQ_CHECK(apply_policy(state, frontend, policy));
  return policy;
}

TqResult<std::vector<tq_types::AuditEvent>> list_audit_events_impl(AppState& state,
                                                                   std::optional<std::uint64_t> limit) {
  TQ_TRY(auto db, state.storage.get());
  return AuditRepo::list_recent(*db, std::min(limit.value_or(kDefaultAuditLimit), kMaxAuditLimit));
}

TqResult<AuditIntegrityReport> verify_audit_integrity_impl(AppState& state) {
  TQ_TRY(const auto events, state.storage.with_conn(AuditRepo::list_all));
  const auto broken = tq_types::find_first_chain_break(events);
  return AuditIntegrityReport{
      .valid = !broken,
      .total_events = events.size(),
      .checked_at = state.clock.now(),
      .failure_sequence = broken,
      .message = broken ? std::format("Audit chain integrity failure detected at sequence #{}.", *broken)
                        : std::format("Verified {} hash-chained audit events against genesis.", events.size())};
}

}  // namespace

TqResult<void> toggle_hollin_mode(AppState& state, Frontend& frontend) {
  const std::scoped_lock changing(state.changing.privacy_policy);
  PrivacyPolicyConfig policy = state.privacy_policy.copy();
  policy.air_gapped_local_only = !policy.air_gapped_local_only;
  const auto applied = apply_policy(state, frontend, policy);
  frontend.set_tray_check(TrayToggle::HollinMode, state.hollin_mode());
  // A failure after the store leaves the policy in force, and the Hub must not show the old one.
  if (state.privacy_policy.copy() == policy) frontend.emit(event::kPrivacyPolicyUpdated, tq_base::to_json(policy));
  return applied;
}

void add_privacy_commands(Dispatcher& dispatcher, AppState& state, Frontend& frontend) {
  dispatcher.with(state, frontend).add("update_privacy_policy", update_privacy_policy_impl, "policy");
  dispatcher.with(state)
      .add("get_privacy_policy", get_privacy_policy_impl)
      .add("list_audit_events", list_audit_events_impl, "limit")
      .add("verify_audit_integrity", verify_audit_integrity_impl);
}

}  // namespace tq_desktop
