#include "tq_llm/net_policy.hpp"

#include "tq_test/check.hpp"

namespace tq_llm {
namespace {

tq_base::Url url(std::string_view text) { return tq_test::must(tq_base::Url::parse(text)); }

TEST(NetPolicy, JoinsPathsWithoutDoublingTheirPrefix) {
  for (const auto& [base, path, joined] : std::vector<std::array<std::string, 3>>{
           {"http://h", "/api/chat", "http://h/api/chat"},
           {"http://h/v1//?key=1#top", "/v1/models", "http://h/v1/models?key=1#top"},
           {"http://h/api/", "/api/tags", "http://h/api/tags"},
           {"http://h/proxy", "/v1/models", "http://h/proxy/v1/models"},
           {"http://h/v1", "/api/chat", "http://h/v1/api/chat"},
           {"http://h/v1", "/v1", "http://h/v1/v1"},
       }) {
    EXPECT_EQ(join_api_path(url(base), path).text(), joined);
  }
}

TEST(NetPolicy, ReportsTheFirstRuleThatAnEndpointBreaks) {
  const auto verdict = [](std::string_view text, EndpointRules rules) {
    const auto result = validate_endpoint(url(text), rules);
    return result ? "ok" : result.error().debug_text();
  };
  constexpr EndpointRules kHollin{.air_gapped = true, .require_https_remote = true};
  constexpr EndpointRules kCloud{.require_https_remote = true};
  EXPECT_EQ(verdict("ftp://localhost", kHollin),
            R"(ProviderConfig("unsupported URL scheme 'ftp'; only http/https are allowed"))");
  EXPECT_EQ(verdict("https://:pw@example.com", kHollin),
            R"(ProviderConfig("endpoint URL must not contain embedded credentials"))");
  EXPECT_EQ(verdict("https://example.com", kHollin), "AirGappedViolation");
  EXPECT_EQ(verdict("http://127.0.0.1", kHollin), "ok");
  EXPECT_EQ(verdict("http://192.168.1.5", kCloud), R"(ProviderConfig("remote cloud endpoints must use HTTPS"))");
  EXPECT_EQ(verdict("https://example.com", kCloud), "ok");
  EXPECT_EQ(verdict("http://192.168.1.5", {}), "ok");
}

}  // namespace
}  // namespace tq_llm
