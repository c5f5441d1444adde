#include "tq_stt/net.hpp"

#include "tq_test/check.hpp"
#include "whisper_upload.hpp"

namespace {

using namespace tq_stt::net;

tq_base::Url url(std::string_view text) { return tq_test::must(tq_base::Url::parse(text)); }

TEST(Endpoint, IsJudgedByItsRules) {
  const std::string hollin = "AirGappedViolation";
  const struct {
    const char* url;
    EndpointRules rules;
    std::string verdict;
  } cases[] = {
      {"ftp://host", {}, R"(ProviderConfig("unsupported URL scheme 'ftp'; only http/https are allowed"))"},
      {"https://me@host", {}, R"(ProviderConfig("endpoint URL must not contain embedded credentials"))"},
      {"http://host", {}, "ok"},
      {"http://host", {.require_https_remote = true}, R"(ProviderConfig("remote cloud STT endpoints must use HTTPS"))"},
      {"http://localhost", {.air_gapped = true, .require_https_remote = true}, "ok"},
      {"http://localhost", {.air_gapped = true, .cloud_service = true}, hollin},
      {"https://host", {.air_gapped = true}, hollin},
  };
  for (const auto& [text, rules, verdict] : cases) {
    const auto result = validate_endpoint(url(text), rules);
    EXPECT_EQ(result ? "ok" : result.error().debug_text(), verdict) << text;
  }
}

TEST(Endpoint, JoinsWithoutRepeatingTheVersion) {
  const std::pair<std::string, std::string> cases[] = {{"", "/v1/listen"},
                                                       {"/v1//", "/v1/listen"},
                                                       {"/openai/v1?a=b", "/openai/v1/listen?a=b"},
                                                       {"/xv1", "/xv1/v1/listen"},
                                                       {"/api", "/api/v1/listen"}};
  for (const auto& [base, joined] : cases) {
    EXPECT_EQ(join_api_path(url("https://host" + base), "/v1/listen").text(), "https://host" + joined);
  }
}

TEST(Multipart, PutsTheFileAfterTheFields) {
  const FormField fields[] = {{"a \"b\"", "1\r\n2"}};
  EXPECT_EQ(build_multipart_wav_body("X", "RIFF", fields),
            "--X\r\nContent-Disposition: form-data; name=\"ab\"\r\n\r\n1\r\n2\r\n"
            "--X\r\nContent-Disposition: form-data; name=\"file\"; filename=\"audio.wav\"\r\n"
            "Content-Type: audio/wav\r\n\r\nRIFF\r\n--X--\r\n");
}

}  // namespace
