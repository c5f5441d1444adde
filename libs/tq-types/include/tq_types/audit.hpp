#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "tq_base/json_record.hpp"
#include "tq_base/sha256.hpp"

namespace tq_types {

enum class AuditAction {
  ContextEvaluated,
  ContextHardBlocked,
  ProviderInvoked,
  AirGapBlockedOutbound,
  McpToolRequested,
  McpToolConfirmed,
  McpToolDenied,
  RetentionPurgeExecuted,
  TeamBundleExported,
  TeamBundleImported,
  KeychainCredentialUpdated
};
TQ_ENUM_NAMES(AuditAction, "context_evaluated", "context_hard_blocked", "provider_invoked", "air_gap_blocked_outbound",
              "mcp_tool_requested", "mcp_tool_confirmed", "mcp_tool_denied", "retention_purge_executed",
              "team_bundle_exported", "team_bundle_imported", "keychain_credential_updated")

/// The `prev_hash` of the first event.
inline constexpr std::string_view kGenesisHash = "GENESIS";

/// One link of the tamper-evident log.
struct AuditEvent {
  tq_base::Uuid id;
  /// Counts from 0.
  std::uint64_t sequence = 0;
  tq_base::Timestamp timestamp;
  AuditAction action{};
  std::string actor;
  std::string metadata_summary;
  std::string prev_hash;
  std::string event_hash;

  bool operator==(const AuditEvent&) const = default;
  TQ_JSON_RECORD(AuditEvent, id, sequence, timestamp, action, actor, metadata_summary, prev_hash, event_hash)
};

/// The hash of every member but `event_hash`, as 64 lower-case digits. Stored logs depend on it: it never changes.
std::string compute_audit_hash(const AuditEvent& event);

/// Feeds the length (64 bits, little-endian) and then the bytes, so that no two fields can run together.
void hash_len_prefixed(tq_base::Sha256& hasher, std::string_view bytes);

/// The sequence number of the first event that does not continue the chain from the genesis.
std::optional<std::uint64_t> find_first_chain_break(std::span<const AuditEvent> events);

/// Whether the events, in order, are a whole chain from the genesis. No events are one.
inline bool verify_audit_chain(std::span<const AuditEvent> events) { return !find_first_chain_break(events); }

}  // namespace tq_types
