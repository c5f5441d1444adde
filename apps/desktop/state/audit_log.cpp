#include "state/audit_log.hpp"

#include "tq_base/log.hpp"
#include "tq_base/unicode.hpp"
#include "tq_security/pii.hpp"
#include "tq_storage/repos/audit.hpp"
#include "tq_types/context_rules.hpp"

namespace tq_desktop {
namespace {

constexpr std::size_t kMaxActorChars = 128;

std::string sanitize_actor(std::string_view actor) {
  if (tq_base::is_blank(actor)) return "system";
  const auto scrubbed = tq_security::scrub_text(tq_base::trim(actor), {.scrub_emails = true});
  return tq_types::clamp_context_window(scrubbed.text, kMaxActorChars);
}

}  // namespace

TqResult<tq_types::AuditEvent> append_sanitized(tq_storage::Connection& db, tq_types::AuditAction action,
                                                std::string_view actor, std::string_view metadata,
                                                tq_base::Timestamp now) {
  return tq_storage::AuditRepo::append(db, action, sanitize_actor(actor),
                                       tq_security::sanitize_audit_metadata(metadata), now);
}

tq_security::AuditTrail load_audit_trail(tq_storage::Connection& db) {
  auto trail = tq_storage::AuditRepo::list_all(db).and_then(tq_security::AuditTrail::from_existing);
  if (trail) return std::move(*trail);
  tq_base::log::warn("tq_desktop::state", "stored audit chain does not verify", {{"error", trail.error().to_string()}});
  return {};
}

}  // namespace tq_desktop
