#include "tq_security/pii.hpp"

#include <gtest/gtest.h>

namespace tq_security {
namespace {

using Kind = tq_types::SensitivePatternKind;

struct Case {
  std::string text;
  std::string scrubbed = text;
};

void expect_scrubbed(const std::vector<Case>& cases) {
  for (const auto& [text, scrubbed] : cases) EXPECT_EQ(scrub_text(text, {.scrub_emails = true}).text, scrubbed) << text;
}

const std::string kKey = "-----BEGIN RSA PRIVATE KEY-----\nMIIEow\n-----END RSA PRIVATE KEY-----";

TEST(Scrub, HidesPrivateKeysWhateverComesBeforeThem) {
  expect_scrubbed({
      {"a " + kKey + " b " + kKey, "a [REDACTED_PRIVATE_KEY] b [REDACTED_PRIVATE_KEY]"},
      {"a -----BEGIN private key-----\nMIIE and the rest", "a [REDACTED_PRIVATE_KEY]"},
      {"-----BEGIN PRIVATE KEY-----\nMIIE\n-----END CERTIFICATE----- rest", "[REDACTED_PRIVATE_KEY]"},
      {"Bearer " + kKey, "Bearer [REDACTED_TOKEN][REDACTED_PRIVATE_KEY]"},
      {"sk-abcdefgh" + kKey + ".", "[REDACTED_API_KEY][REDACTED_PRIVATE_KEY]."},
      {"-----BEGIN x\n" + kKey, "-----BEGIN x\n[REDACTED_PRIVATE_KEY]"},
      {"-----BEGIN CERTIFICATE-----\nMIIE\n-----END CERTIFICATE-----"},
      {"-----BEGIN a\nPRIVATE KEY-----"},
  });
}

TEST(Scrub, HidesBearerCredentials) {
  expect_scrubbed({
      {"Authorization: BEARER \ta+b/c:d=~ next", "Authorization: Bearer [REDACTED_TOKEN] next"},
      {"the bearer reported", "the Bearer [REDACTED_TOKEN]"},
      {"bearer abcde1", "Bearer [REDACTED_TOKEN]"},
      {"Bearer sk-abcdefgh12", "Bearer [REDACTED_TOKEN]"},
      {"bearer abcdefg, bearer abc12, cupbearer abcdefgh, bearer\nabcdefgh, bearerabcdefgh, bearer"},
  });
}

TEST(Scrub, HidesEachFormOfApiKeyFromItsShortestLength) {
  const std::pair<std::string, std::size_t> forms[] = {{"sk-", 8},   {"ghp_", 10},  {"gho_", 10}, {"ghu_", 10},
                                                       {"ghs_", 10}, {"xoxb-", 10}, {"AKIA", 16}};
  for (const auto& [prefix, size] : forms) {
    const std::string key = prefix + std::string(size, 'z');
    expect_scrubbed(
        {{"é" + key + "-_ x", "é[REDACTED_API_KEY]-_ x"}, {key.substr(0, key.size() - 1) + "--"}, {"a" + key}});
  }
  expect_scrubbed({{"sk-ant-abcdef sk-proj-a_b-cd", "[REDACTED_API_KEY] [REDACTED_API_KEY]"},
                   {"sk-ant-abc AKIA" + std::string(17, 'Z')}});
}

TEST(Scrub, HidesOnlyCardNumbersThatPassTheirCheck) {
  expect_scrubbed({
      {"4111 1111 1111 1111.", "[REDACTED_CREDIT_CARD]."},
      {"3782-822463-10005 4222222222222", "[REDACTED_CREDIT_CARD] [REDACTED_CREDIT_CARD]"},
      {"4111 1111 1111 1111 2024", "[REDACTED_CREDIT_CARD] 2024"},
      {"4111 1111 1111 1111 003", "[REDACTED_CREDIT_CARD]"},
      {"4111111111111112, 4111  1111  1111  1111, 0000000000000000, 41111111111111110000, 4111111111111111x"},
  });
}

TEST(Scrub, FindsSocialSecurityNumbersOnlyAtNumberBoundaries) {
  expect_scrubbed({
      {"My SSN is 123-45-6789.", "My SSN is [REDACTED_SSN]."},
      {"123-45-6789.Next", "[REDACTED_SSN].Next"},
      {"123-45-6789.5, 1.123-45-6789, -123-45-6789, 123-45-6789-, 123-45-67890, a123-45-6789, 123-45-678"},
  });
}

TEST(Scrub, HidesWellFormedAddressesOnlyWhenAsked) {
  expect_scrubbed({
      {"To a.b+c@mail.example-x.org.", "To [REDACTED_EMAIL]."},
      {"123-45-6789@example.org", "[REDACTED_SSN]@example.org"},
      {"@a.bc a.@b.cd .a@b.cd a..b@c.de a@b a@b.c a@b.c1 a@-b.cd a@b..cd x@a@b.cd a@b.cd@ a@..."},
  });
  EXPECT_EQ(scrub_text("a@example.org").text, "a@example.org");
}

TEST(Scrub, ReportsCharacterPositionsOfTheInputAndCountsByKind) {
  const ScrubResult result = scrub_text("é a@b.cd ü4111111111111111 e@f.gh", {.scrub_emails = true});
  const std::vector<tq_types::PiiRedaction> redactions = {{Kind::EmailAddress, 2, 8, "[REDACTED_EMAIL]"},
                                                          {Kind::CreditCardNumber, 10, 26, "[REDACTED_CREDIT_CARD]"},
                                                          {Kind::EmailAddress, 27, 33, "[REDACTED_EMAIL]"}};
  EXPECT_EQ(result.redactions, redactions);
  EXPECT_EQ(result.kind_counts, (decltype(result.kind_counts){{Kind::CreditCardNumber, 1}, {Kind::EmailAddress, 2}}));
}

}  // namespace
}  // namespace tq_security
