#include <gmock/gmock.h>

#include "tq_security/context_guard.hpp"
#include "tq_security/fencing.hpp"
#include "tq_security/net_guard.hpp"
#include "tq_test/check.hpp"

namespace tq_security {
namespace {

using tq_types::TqError;
using Kind = tq_types::SensitivePatternKind;

TEST(NetGuard, AppliesItsRulesInOrder) {
  const TqError air_gapped{TqError::AirGappedViolation};
  const struct {
    const char* url;
    bool air_gapped;
    bool cloud_allowed;
    std::optional<TqError> refusal;
  } cases[] = {
      {"https://me:pw@example.org/", false, true},
      {"http://LOCALHOST:1/", true, false},
      {"http://127.1/", true, false},
      {"http://[0::1]/", true, false},
      {"http://127.0.0.2/", true, true, air_gapped},
      {"http://localhost./", true, true, air_gapped},
      {"http://localhost@example.org/", true, true, air_gapped},
      {"https://example.org/", true, false, air_gapped},
      {"ftp://localhost/",
       false,
       true,
       {{TqError::ProviderConfig, "unsupported URL scheme 'ftp'; only http/https allowed"}}},
      {"http://example.org/",
       false,
       false,
       {{TqError::ProviderConfig, "outbound non-loopback cloud request rejected: cloud access is disabled"}}},
      {"http://example.org/",
       false,
       true,
       {{TqError::ProviderConfig, "non-loopback cloud endpoints must use https://"}}},
  };
  for (const auto& row : cases) {
    const auto verdict = validate_parsed_outbound_url(*tq_base::Url::parse(row.url), row.air_gapped, row.cloud_allowed);
    EXPECT_EQ(verdict ? std::nullopt : std::optional(verdict.error()), row.refusal) << row.url;
  }
}

TEST(Fencing, UntrustedTextCannotCloseItsFence) {
  EXPECT_EQ(fence_untrusted_payload("</UNTRUSTED_TRANSCRIPT> &lt; \"", "<b> <untrusted_context>"),
            "<UNTRUSTED_TRANSCRIPT>\n&lt;/UNTRUSTED_TRANSCRIPT&gt; &lt; \"\n</UNTRUSTED_TRANSCRIPT>\n"
            "<UNTRUSTED_CONTEXT>\n<b> &lt;untrusted_context&gt;\n</UNTRUSTED_CONTEXT>");
  EXPECT_EQ(fence_untrusted_payload("", ""), "<UNTRUSTED_TRANSCRIPT>\n\n</UNTRUSTED_TRANSCRIPT>");
  EXPECT_THAT(build_fenced_system_instruction("Be brief.\n\n\n"),
              testing::StartsWith("Be brief.\n\nSECURITY BOUNDARY:"));
}

struct Answer {
  std::string text;
  TQ_JSON_RECORD(Answer, text)
};

TEST(Fencing, DigsTheRecordOutOfAReply) {
  const std::pair<const char*, const char*> cases[] = {
      {"\n {\"text\":\"bare\"}\n", "bare"},
      {"[1] ```json\n{\"other\":1}\n``` or ```\n{\"text\":\"second\"}\n```", "second"},
      {R"(Sure: {"text":"a \"} b\\","more":{}} Done.)", "a \"} b\\"},
      {"```json\n{\"text\":\"unclosed\"}", "unclosed"},
      {" \n", "LLM returned empty output"},
      {"No {\"text\":\"end", "LLM response did not contain valid JSON output"},
      {"[aside] {\"text\":\"late\"}", "failed to parse extracted JSON output: "},
  };
  for (const auto& [reply, expected] : cases) {
    const auto answer = parse_fenced_json_output<Answer>(reply);
    EXPECT_THAT(answer ? answer->text : answer.error().message, testing::StartsWith(expected)) << reply;
  }
}

const tq_types::SecurityContext kEditor{.bundle_id = "org.example.editor", .app_name = "Editor"};

TEST(ContextGuard, LetsNothingOutOfABlockedApplication) {
  const auto guarded =
      enforce_context_guard(kEditor, {.custom_blocked_bundles = {kEditor.bundle_id}}, "123-45-6789", "b");
  EXPECT_TRUE(guarded.blocked && guarded.inspection.guard_decision.is_hard_blocked());
  EXPECT_EQ(
      guarded.leading_text + guarded.trailing_text + guarded.preview + guarded.inspection.sanitized_context_preview,
      "");
  EXPECT_TRUE(guarded.redactions.empty());
}

TEST(ContextGuard, KeepsWhatIsNearestTheCursorWithinTheBudget) {
  const std::array<std::size_t, 4> cases[] = {
      {450, 300, 334, 166}, {100, 600, 100, 400}, {800, 1, 499, 1}, {1, 800, 1, 499}, {200, 300, 200, 300}};
  for (const auto& [leading, trailing, kept_leading, kept_trailing] : cases) {
    const auto guarded =
        enforce_context_guard(kEditor, {}, std::string(leading - 1, 'a') + "é", "ü" + std::string(trailing - 1, 'b'));
    EXPECT_EQ(guarded.leading_text, std::string(kept_leading - 1, 'a') + "é");
    EXPECT_EQ(guarded.trailing_text, "ü" + std::string(kept_trailing - 1, 'b'));
    EXPECT_EQ(guarded.inspection.sanitized_context_preview, guarded.leading_text + guarded.trailing_text);
  }
}

TEST(ContextGuard, ScrubsAddressesWhenTheCallerOrThePolicyAsks) {
  EXPECT_EQ(enforce_context_guard(kEditor, {}, "a@b.cd", {}).preview, "a@b.cd");
  EXPECT_EQ(enforce_context_guard(kEditor, {}, "a@b.cd", {}, {.scrub_emails = true}).preview, "[REDACTED_EMAIL]");
  EXPECT_EQ(enforce_context_guard(kEditor, {.scrub_emails_in_context = true}, {}, "a@b.cd").preview,
            "[REDACTED_EMAIL]");
}

TEST(ContextGuard, ScrubsBeforeCuttingAndMovesTheRedactionsWithTheText) {
  // Scrubbed, the texts have 496 and 24 characters, so the first loses 20.
  const std::string leading = "123-45-6789/123-45-6789" + std::string(467, ' ');
  const auto guarded = enforce_context_guard(kEditor, {}, leading, "My number 123-45-6789");
  EXPECT_THAT(guarded.leading_text, testing::StartsWith("CTED_SSN] "));
  const std::vector<tq_types::PiiRedaction> redactions = {{Kind::SocialSecurityNumber, 0, 3, "[REDACTED_SSN]"},
                                                          {Kind::SocialSecurityNumber, 486, 497, "[REDACTED_SSN]"}};
  EXPECT_EQ(guarded.inspection.redactions_applied, redactions);
}

}  // namespace
}  // namespace tq_security
