#pragma once

#include "state/vocabulary.hpp"
#include "tq_security/audit.hpp"
#include "tq_storage/connection.hpp"

// The stored audit chain. Everybody else goes through `AppState::record_audit`.
namespace tq_desktop {

TqResult<tq_types::AuditEvent> append_sanitized(tq_storage::Connection& db, tq_types::AuditAction action,
                                                std::string_view actor, std::string_view metadata,
                                                tq_base::Timestamp now);

/// Empty when the chain does not read or verify: telling the user so is the job of the verification command.
tq_security::AuditTrail load_audit_trail(tq_storage::Connection& db);

}  // namespace tq_desktop
