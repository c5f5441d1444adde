#include "tq_storage/repos/audit.hpp"

namespace tq_storage {
namespace {

using tq_types::AuditEvent;
using tq_types::fail;

std::string select_events(std::string_view clauses) {
  return "SELECT id, sequence, timestamp, action, actor, metadata_summary, prev_hash, event_hash FROM audit_events " +
         std::string(clauses);
}

TqResult<AuditEvent> row_to_audit_event(const Row& row) {
  AuditEvent event;
  std::int64_t sequence = 0;
  TQ_CHECK(row.read(event.id, sequence, event.timestamp, event.action, event.actor, event.metadata_summary,
                    event.prev_hash, event.event_hash));
  if (sequence < 0) return fail(TqError::Storage, "negative audit sequence " + std::to_string(sequence));
  event.sequence = static_cast<std::uint64_t>(sequence);
  return event;
}

/// Where the next event joins the chain.
struct Link {
  std::uint64_t sequence = 0;
  std::string prev_hash{tq_types::kGenesisHash};
};

TqResult<Link> link_after(const Row& newest) {
  std::int64_t sequence = 0;
  std::string hash;
  TQ_CHECK(newest.read(sequence, hash));
  if (sequence < 0) return fail(TqError::Storage, "corrupt negative audit sequence " + std::to_string(sequence));
  return Link{static_cast<std::uint64_t>(sequence) + 1, std::move(hash)};
}

TqResult<Link> next_link(Connection& db) {
  TQ_TRY(const auto link,
         db.query_optional("SELECT sequence, event_hash FROM audit_events ORDER BY sequence DESC LIMIT 1", {},
                           link_after));
  return link.value_or(Link{});
}

TqResult<void> insert_event(Connection& db, const AuditEvent& event) {
  constexpr std::string_view kSql = R"(
      INSERT INTO audit_events (sequence, id, timestamp, action, actor, metadata_summary, prev_hash, event_hash)
      VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8))";
  return db.execute(kSql, {event.sequence, event.id, event.timestamp, event.action, event.actor, event.metadata_summary,
                           event.prev_hash, event.event_hash});
}

}  // namespace

TqResult<AuditEvent> AuditRepo::append(Connection& db, tq_types::AuditAction action, std::string_view actor,
                                       std::string_view metadata_summary, tq_base::Timestamp now) {
  TQ_TRY(auto transaction, db.begin_immediate());
  TQ_TRY(Link link, next_link(db));
  AuditEvent event{.id = tq_base::Uuid::random(),
                   .sequence = link.sequence,
                   .timestamp = now,
                   .action = action,
                   .actor = std::string(actor),
                   .metadata_summary = std::string(metadata_summary),
                   .prev_hash = std::move(link.prev_hash)};
  event.event_hash = tq_types::compute_audit_hash(event);
  TQ_CHECK(insert_event(db, event));
  TQ_CHECK(transaction.commit());
  return event;
}

TqResult<std::vector<AuditEvent>> AuditRepo::list_recent(Connection& db, std::uint64_t limit) {
  if (limit == 0) return {};
  return db.query(select_events("ORDER BY sequence DESC LIMIT ?1"), {limit}, row_to_audit_event);
}

TqResult<std::vector<AuditEvent>> AuditRepo::list_all(Connection& db) {
  return db.query(select_events("ORDER BY sequence ASC"), {}, row_to_audit_event);
}

}  // namespace tq_storage
