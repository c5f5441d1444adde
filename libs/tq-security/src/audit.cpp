#include "tq_security/audit.hpp"

#include "tq_base/ascii.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"
#include "tq_security/pii.hpp"
#include "tq_types/context_rules.hpp"

namespace tq_security {
namespace {

using tq_base::Json;
using tq_types::AuditEvent;
using tq_types::fail;
using tq_types::TqError;
using tq_types::TqResult;

constexpr std::size_t kMaxActorChars = 128;
constexpr std::size_t kMaxMetadataChars = 500;
constexpr std::string_view kRedactedPayload = "[REDACTED_PAYLOAD]";

// Sought anywhere in a key, so "audio" also covers "raw_audio" and "audio_bytes".
constexpr std::string_view kForbiddenKeyFragments[] = {"audio",   "pcm",   "transcript", "raw_text",  "secret",
                                                       "api_key", "token", "password",   "credential"};
constexpr std::string_view kPayloadMarkers[] = {
    "raw_audio=",      "raw_audio:",      "pcm_16khz_mono=",  "pcm_16khz_mono:",
    "raw_transcript=", "raw_transcript:", "transcript_text=", "transcript_text:"};

std::string scrubbed(std::string_view text) { return scrub_text(text, {.scrub_emails = true}).text; }

std::string controls_to_spaces(std::string_view text) {
  std::u32string chars = tq_base::decode_utf8(text);
  std::ranges::replace_if(chars, tq_base::is_control, U' ');
  return tq_base::encode_utf8(chars);
}

/// Once written out, an escape such as \n hides the start of the word after it from the scrubber.
void scrub_strings(Json& value) {
  if (const auto text = value.as_string()) value = scrubbed(*text);
  for (Json& item : value.items()) scrub_strings(item);
  for (tq_base::JsonMember& member : value.members()) {
    member.key = scrubbed(member.key);
    scrub_strings(member.value);
  }
}

std::string without_json_payloads(Json value) {
  redact_forbidden_json_fields(value);
  scrub_strings(value);
  return value.sorted().dump();
}

std::string without_text_payload(std::string_view text) {
  const std::string lowercase = tq_base::ascii::lowercased(text);
  std::size_t payload = text.npos;
  for (const std::string_view marker : kPayloadMarkers) {
    if (const std::size_t at = lowercase.find(marker); at != text.npos) payload = std::min(payload, at + marker.size());
  }
  return std::string(text.substr(0, payload)).append(payload == text.npos ? "" : kRedactedPayload);
}

}  // namespace

void redact_forbidden_json_fields(Json& value) {
  for (Json& item : value.items()) redact_forbidden_json_fields(item);
  for (tq_base::JsonMember& member : value.members()) {
    if (tq_base::contains_any(tq_base::ascii::lowercased(member.key), kForbiddenKeyFragments)) {
      member.value = kRedactedPayload;
    } else {
      redact_forbidden_json_fields(member.value);
    }
  }
}

std::string sanitize_audit_metadata(std::string_view metadata) {
  auto json = Json::parse(metadata);
  const std::string text = json ? without_json_payloads(std::move(*json)) : without_text_payload(metadata);
  return tq_types::clamp_context_window(tq_base::trim(controls_to_spaces(scrubbed(text))), kMaxMetadataChars);
}

TqResult<AuditTrail> AuditTrail::from_existing(std::vector<AuditEvent> events) {
  if (!tq_types::verify_audit_chain(events)) return fail(TqError::Storage, "audit trail integrity verification failed");
  AuditTrail trail;
  trail.events_ = std::move(events);
  return trail;
}

TqResult<AuditEvent> AuditTrail::append(tq_types::AuditAction action, std::string_view actor, std::string_view metadata,
                                        const tq_base::Clock& clock) {
  if (tq_base::is_blank(actor)) return fail(TqError::Validation, "audit actor must not be empty");
  AuditEvent event{
      .id = tq_base::Uuid::random(),
      .sequence = events_.size(),
      .timestamp = clock.now(),
      .action = action,
      .actor = tq_types::clamp_context_window(controls_to_spaces(scrubbed(tq_base::trim(actor))), kMaxActorChars),
      .metadata_summary = sanitize_audit_metadata(metadata),
      .prev_hash = events_.empty() ? std::string(tq_types::kGenesisHash) : events_.back().event_hash,
  };
  event.event_hash = tq_types::compute_audit_hash(event);
  events_.push_back(event);
  return event;
}

}  // namespace tq_security
