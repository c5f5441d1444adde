#include "tq_types/audit.hpp"

#include "tq_base/bytes.hpp"

namespace tq_types {
namespace {

void hash_little_endian(tq_base::Sha256& hasher, std::uint64_t value) {
  std::array<std::uint8_t, 8> bytes{};
  for (std::uint8_t& byte : bytes) byte = std::exchange(value, value >> 8) & 0xff;
  hasher.update(tq_base::as_chars(bytes));
}

std::string hash_with(tq_base::Sha256& hasher, const AuditEvent& event) {
  hasher.update(tq_base::as_chars(event.id.bytes));
  hash_little_endian(hasher, event.sequence);
  hash_len_prefixed(hasher, event.timestamp.to_rfc3339_with_offset());
  hash_len_prefixed(hasher, tq_base::to_json(event.action).dump());
  hash_len_prefixed(hasher, event.actor);
  hash_len_prefixed(hasher, event.metadata_summary);
  hash_len_prefixed(hasher, event.prev_hash);
  return tq_base::to_hex(hasher.finish());
}

}  // namespace

void hash_len_prefixed(tq_base::Sha256& hasher, std::string_view bytes) {
  hash_little_endian(hasher, bytes.size());
  hasher.update(bytes);
}

std::string compute_audit_hash(const AuditEvent& event) {
  tq_base::Sha256 hasher;
  return hash_with(hasher, event);
}

std::optional<std::uint64_t> find_first_chain_break(std::span<const AuditEvent> events) {
  tq_base::Sha256 hasher;
  std::string_view previous = kGenesisHash;
  for (std::uint64_t sequence = 0; const AuditEvent& event : events) {
    if (event.sequence != sequence++ || event.prev_hash != previous || hash_with(hasher, event) != event.event_hash) {
      return event.sequence;
    }
    previous = event.event_hash;
  }
  return std::nullopt;
}

}  // namespace tq_types
