#include "state/retention.hpp"

#include <algorithm>
#include <format>

#include "tq_base/log.hpp"

namespace tq_desktop {
namespace {

using tq_storage::PurgeReport;
using tq_storage::RetentionEngine;

std::uint64_t records_in(const PurgeReport& report) { return report.dictations_deleted + report.sessions_deleted; }

TqResult<PurgeReport> purge(AppState& state, const RetentionEngine& engine) {
  TQ_TRY(auto report, state.storage.with_conn([&](auto& db) { return engine.purge_expired(db, state.clock.now()); }));
  std::erase_if(*state.notetaker_sessions.lock(), [&](const tq_types::NotetakerSession& session) {
    return std::ranges::contains(report.deleted_session_ids, session.id);
  });
  return report;
}

TqResult<void> audit(AppState& state, const RetentionEngine& engine, const PurgeReport& report) {
  TQ_CHECK(state.record_audit(
      tq_types::AuditAction::RetentionPurgeExecuted, "retention_engine",
      std::format("policy={} dictations={} sessions={} bytes={}", tq_base::enum_debug_name(engine.policy),
                  report.dictations_deleted, report.sessions_deleted, report.audio_bytes_removed)));
  return {};
}

void purge_automatically(AppState& state) {
  const RetentionEngine engine = retention_engine(state);
  if (engine.policy != tq_types::RetentionPolicy::TwentyFourHours) return;
  const auto purged = purge(state, engine).and_then([&](const PurgeReport& report) {
    return records_in(report) == 0 ? TqResult<void>() : audit(state, engine, report);
  });
  if (!purged)
    tq_base::log::error("tq_desktop::retention", "automatic purge failed", {{"error", purged.error().to_string()}});
}

}  // namespace

RetentionEngine retention_engine(const AppState& state) {
  return {.policy = state.privacy_policy.lock()->retention_policy};
}

TqResult<std::uint64_t> purge_expired(AppState& state) {
  const RetentionEngine engine = retention_engine(state);
  TQ_TRY(const auto report, purge(state, engine));
  TQ_CHECK(audit(state, engine, report));
  return records_in(report);
}

std::jthread start_automatic_purge(AppState& state, std::chrono::milliseconds interval) {
  purge_automatically(state);
  return std::jthread([&state, interval](const std::stop_token& stop) {
    while (tq_base::system_clock().sleep_for(interval, stop)) purge_automatically(state);
  });
}

}  // namespace tq_desktop
