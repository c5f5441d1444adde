#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tq_base/clock.hpp"
#include "tq_base/json.hpp"
#include "tq_types/audit.hpp"
#include "tq_types/error.hpp"

namespace tq_security {

/// A hash chain in memory that always verifies. It has no lock of its own.
class AuditTrail {
 public:
  AuditTrail() = default;
  static tq_types::TqResult<AuditTrail> from_existing(std::vector<tq_types::AuditEvent> events);

  /// Scrubs the actor and sanitizes the metadata. Fails only for a blank actor.
  tq_types::TqResult<tq_types::AuditEvent> append(tq_types::AuditAction action, std::string_view actor,
                                                  std::string_view metadata,
                                                  const tq_base::Clock& clock = tq_base::system_clock());

  const std::vector<tq_types::AuditEvent>& events() const { return events_; }

 private:
  std::vector<tq_types::AuditEvent> events_;
};

/// One line of at most 500 characters, without audio, transcripts, credentials or personal data.
std::string sanitize_audit_metadata(std::string_view metadata);

/// At any depth, replaces each value whose key speaks of audio, a transcript or a credential.
void redact_forbidden_json_fields(tq_base::Json& value);

}  // namespace tq_security
