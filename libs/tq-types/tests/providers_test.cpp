#include "tq_test/check.hpp"
#include "tq_types/error.hpp"
#include "tq_types/error_for_log.hpp"
#include "tq_types/models.hpp"

namespace tq_types {
namespace {

using tq_test::must;

TEST(ProviderConfig, OnlyTheThreeLoopbackNamesKeepAServerOnTheMachine) {
  const std::pair<std::string_view, bool> rows[] = {
      {"http://LOCALHOST:1", false},
      {"http://127.0.0.1", false},
      {"http://[::1]", false},
      {"http://127.0.0.2", true},
      {"http://localhost@example.com", true},
      {"unix:/socket", true},
  };
  for (const auto& [endpoint, external] : rows) {
    const ProviderConfig server{.backend =
                                    ProviderConfig::LocalServer{.endpoint = must(tq_base::Url::parse(endpoint))}};
    EXPECT_EQ(server.requires_external_network(), external) << endpoint;
  }
  const ProviderConfig cloud{.backend =
                                 ProviderConfig::ByokCloud{.endpoint = must(tq_base::Url::parse("http://localhost"))}};
  EXPECT_TRUE(cloud.requires_external_network());
  EXPECT_FALSE(ProviderConfig{.backend = ProviderConfig::CliRunner{}}.requires_external_network());
  EXPECT_TRUE(ProviderConfig{.backend = ProviderConfig::McpClient{.is_remote = true}}.requires_external_network());
}

TEST(VerifySha256, ForgivesCaseAndWhiteSpaceOnly) {
  const std::string digest = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
  EXPECT_TRUE(verify_sha256_hex("abc", digest + "\n"));
  for (const auto& wrong : {digest + "0", digest.substr(1), std::string()})
    EXPECT_FALSE(verify_sha256_hex("abc", wrong));
}

TEST(EphemeralSecret, ZeroizeOverwritesTheBuffer) {
  EphemeralSecret secret("hunter2");
  const std::string_view buffer = secret.expose();
  secret.zeroize();
  EXPECT_EQ(buffer, std::string(7, '\0'));
  EXPECT_EQ(secret.expose(), "");
}

TEST(Messages, ShowTheirPayloadVerbatim) {
  EXPECT_EQ((TqError{TqError::Inference, "{0}: x"}.to_string()), "llm inference error: {0}: x");
  EXPECT_EQ((TqError{TqError::Inference, "Ollama at x is not answering. Is it running?"}.to_string()),
            "Ollama at x is not answering. Is it running?");
  EXPECT_EQ((TqError{TqError::Inference, "LM Studio replied"}.to_string()), "llm inference error: LM Studio replied");
}

TEST(Messages, KeepNoQuoteOfAServerInALog) {
  EXPECT_EQ(error_for_log({TqError::Inference, "x refused: the words: more"}), "llm inference error: x refused");
  EXPECT_EQ(error_for_log({TqError::Inference, "LM Studio refused the request: “the words: more”."}),
            "LM Studio refused the request");
  EXPECT_EQ((TqError{TqError::Validation, "a\"b"}.debug_text()), R"(Validation("a\"b"))");
  EXPECT_EQ(TqError{TqError::AirGappedViolation}.to_string(),
            "network call rejected: Hollin Mode (local-only kill switch) is active");
  EXPECT_EQ((ModelFitStatus{ModelFitStatus::InsufficientDisk{1, 2}}.debug_text()),
            "InsufficientDisk { available_disk_mb: 1, required_disk_mb: 2 }");
}

}  // namespace
}  // namespace tq_types
