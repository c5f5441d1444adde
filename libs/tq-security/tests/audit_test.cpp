#include "tq_security/audit.hpp"

#include "tq_test/check.hpp"

namespace tq_security {
namespace {

using tq_test::error_text;
using tq_test::must;
constexpr auto kAction = tq_types::AuditAction::ProviderInvoked;

TEST(AuditMetadata, LosesPayloadsSecretsAndLineBreaks) {
  const std::pair<std::string, std::string> cases[] = {
      {R"( {"transcript": "my words", "app": "Mail"} )", R"({"app":"Mail","transcript":"[REDACTED_PAYLOAD]"})"},
      {R"([{"a":{"Max_Tokens":5},"pcm":{"b":1}}])",
       R"([{"a":{"Max_Tokens":"[REDACTED_PAYLOAD]"},"pcm":"[REDACTED_PAYLOAD]"}])"},
      {R"({"note":"a\nsk-abcdefgh12"})", R"({"note":"a\n[REDACTED_API_KEY]"})"},
      {R"({"a\tsk-abcdefgh12":["\nme@example.org"]})", R"({"a\t[REDACTED_API_KEY]":["\n[REDACTED_EMAIL]"]})"},
      {"4111111111111111", "[REDACTED_CREDIT_CARD]"},
      {"note RAW_AUDIO=abc", "note RAW_AUDIO=[REDACTED_PAYLOAD]"},
      {"transcript_text: my words raw_audio=abc", "transcript_text:[REDACTED_PAYLOAD]"},
      {" to\nme@example.org\u0085now\x01", "to [REDACTED_EMAIL] now"},
      {"é" + std::string(900, 'x'), "é" + std::string(499, 'x')},
  };
  for (const auto& [metadata, sanitized] : cases) EXPECT_EQ(sanitize_audit_metadata(metadata), sanitized);
}

TEST(AuditTrail, ChainsCleanedEvents) {
  AuditTrail trail;
  const auto first = must(trail.append(kAction, " me@example.org\nui ", "raw_audio=abc"));
  EXPECT_EQ(first.actor, "[REDACTED_EMAIL] ui");
  EXPECT_EQ(first.metadata_summary, "raw_audio=[REDACTED_PAYLOAD]");
  EXPECT_EQ(error_text(trail.append(kAction, " \u00a0", "")),
            tq_types::TqError(tq_types::TqError::Validation, "audit actor must not be empty").to_string());

  AuditTrail reloaded = must(AuditTrail::from_existing(trail.events()));
  EXPECT_EQ(must(reloaded.append(kAction, std::string(200, 'a'), "")).actor.size(), 128);
  EXPECT_EQ(reloaded.events().size(), 2);
  EXPECT_TRUE(tq_types::verify_audit_chain(reloaded.events()));
}

TEST(AuditTrail, RefusesAChangedChain) {
  AuditTrail trail;
  auto event = must(trail.append(kAction, "ui", "a"));
  event.metadata_summary = "b";
  EXPECT_EQ(error_text(AuditTrail::from_existing({event})), "storage error: audit trail integrity verification failed");
}

}  // namespace
}  // namespace tq_security
