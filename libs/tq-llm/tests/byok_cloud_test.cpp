#include "tq_llm/byok_cloud.hpp"

#include <gmock/gmock.h>

#include <format>
#include <future>

#include "tq_test/check.hpp"
#include "tq_test/loopback_server.hpp"
#include "tq_test/mute_listener.hpp"
#include "tq_test/openai_service.hpp"

namespace tq_llm {
namespace {

using namespace std::chrono_literals;
using tq_test::LoopbackServer;
using tq_test::must;
using tq_test::WireReply;
using tq_types::CloudProviderKind;
using tq_types::TqError;
using Headers = std::map<std::string, std::string>;

struct Application final : SecretResolver, CloudOutboundGate {
  tq_types::TqResult<tq_types::EphemeralSecret> resolve_secret(const tq_types::KeychainRef& reference) const override {
    ++fetches;
    if (!key || reference.account != "account") return tq_types::fail(TqError::Storage, "no key");
    return tq_types::EphemeralSecret(*key);
  }
  bool outbound_blocked() const override { return fetches >= blocked_from_fetch || closed.stop_requested(); }
  std::stop_token when_blocked() const override { return closed.get_token(); }

  std::optional<std::string> key = "KEY";
  std::stop_source closed;
  int blocked_from_fetch = std::numeric_limits<int>::max();
  mutable int fetches = 0;
};

tq_types::TqResult<ByokCloudConfig> config_for(CloudProviderKind kind, std::string_view endpoint,
                                               bool air_gapped = false) {
  return ByokCloudConfig::from_provider_config(
      {"sky", "Sky",
       tq_types::ProviderConfig::ByokCloud{kind, must(tq_base::Url::parse(endpoint)), "m", {"s", "account"}}},
      air_gapped);
}

struct Cloud : testing::Test {
  ByokCloudProvider provider(const ByokCloudConfig& config) const {
    return must(ByokCloudProvider::create(config, application)).with_outbound_gate(application);
  }
  ByokCloudProvider provider(ByokDialect dialect, const tq_base::Url& endpoint, std::string model = "m") const {
    ByokCloudConfig config = must(config_for(CloudProviderKind::CustomHttps, endpoint.text()));
    config.dialect = dialect;
    config.model_name = std::move(model);
    return provider(config);
  }

  std::shared_ptr<Application> application = std::make_shared<Application>();
};

Headers extension_headers(const tq_test::WireRequest& request) {
  Headers headers = request.headers;
  for (const char* name : {"host", "accept", "accept-encoding", "content-length", "content-type", "user-agent",
                           "local_addr", "local_port", "remote_addr", "remote_port"}) {
    headers.erase(name);
  }
  return headers;
}

TEST_F(Cloud, EachDialectSendsExactlyItsRequestAndReadsItsReply) {
  const std::string chat =
      R"({"model":"m","messages":[{"role":"system","content":""},{"role":"user","content":"U\n"}],)"
      R"("temperature":0.2,"max_tokens":2048)";
  const std::string choices = R"({"choices":[{"message":{"content":" AB"},"finish_reason":"length"}]})";
  const Headers bearer{{"authorization", "Bearer KEY"}};
  const struct {
    ByokDialect dialect;
    std::string target;
    Headers headers;
    std::string body, reply;
  } rows[] = {
      {ByokDialect::OpenAi, "/v1/chat/completions", bearer, chat + R"(,"store":false})", choices},
      {ByokDialect::Groq, "/v1/chat/completions", bearer, chat + "}", choices},
      {ByokDialect::Custom, "/v1/chat/completions", bearer, chat + "}", choices},
      {ByokDialect::OpenRouter,
       "/v1/chat/completions",
       {{"authorization", "Bearer KEY"},
        {"http-referer", "https://quelvo.invalid"},
        {"x-title", "Tarnwick"},
        {"x-data-collection", "deny"}},
       chat + R"(,"provider":{"data_collection":"deny"}})",
       choices},
      {ByokDialect::Anthropic,
       "/v1/messages",
       {{"x-api-key", "KEY"}, {"x-anthropic-zdr", "true"}, {"anthropic-version", "2023-06-01"}},
       R"({"model":"m","max_tokens":2048,"system":"","messages":[{"role":"user","content":"U\n"}],"temperature":0.2})",
       R"({"content":[{"type":"thinking","text":"no"},{"type":"text","text":" A"},{"type":"text","text":"B"}]})"},
      {ByokDialect::Gemini,
       "/v1/models/m:generateContent",
       {{"x-goog-api-key", "KEY"}},
       R"({"systemInstruction":{"parts":[{"text":""}]},"contents":[{"role":"user","parts":[{"text":"U\n"}]}],)"
       R"("generationConfig":{"temperature":0.2,"maxOutputTokens":2048}})",
       R"({"candidates":[{"content":{"parts":[{"text":" A"},{},{"text":"B"}]}},{"content":{"parts":[{"text":"C"}]}}]})"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_underlying(row.dialect));
    const LoopbackServer server({.body = row.reply});
    EXPECT_EQ(must(provider(row.dialect, server.url("/v1")).complete_prompt("", "U\n", {})), " AB");

    const auto request = server.requests().at(0);
    Headers expected = row.headers;
    expected.insert({{"x-zero-data-retention", "true"}, {"x-no-train", "true"}});
    EXPECT_EQ(request.method + request.target, "POST" + row.target);
    EXPECT_EQ(extension_headers(request), expected);
    EXPECT_EQ(request.body, row.body);
  }
}

TEST_F(Cloud, OpenAisReasoningModelsAreSentTheirTokenLimitAndNoTemperature) {
  const LoopbackServer server([](const tq_test::WireRequest& request) {
    return tq_test::openai::refusal_of_chat_completion(request).value_or(
        WireReply{.body = R"({"choices":[{"message":{"content":"OK"}}]})"});
  });
  const std::pair<std::string, std::string> rows[] = {
      {"gpt-4o-mini", R"("temperature":0.2,"max_tokens":2048,)"},
      {"o1", R"("max_completion_tokens":2048,)"},
      {"o4-mini", R"("max_completion_tokens":2048,)"},
      {"gpt-5", R"("max_completion_tokens":2048,)"},
      {" GPT-5.1-mini", R"("max_completion_tokens":2048,)"},
  };
  for (const auto& [model, limits] : rows) {
    EXPECT_EQ(must(provider(ByokDialect::OpenAi, server.url("/v1"), model).complete_prompt("", "U", {})), "OK");
    EXPECT_THAT(server.requests().back().body, testing::EndsWith("]," + limits + R"("store":false})")) << model;
  }
}

TEST_F(Cloud, GeminiPathTakesItsVersionAndModelOnce) {
  const LoopbackServer server(WireReply{});
  for (const auto& [base, model, target] : std::vector<std::array<std::string, 3>>{
           {"/", "models/models/flash", "/v1beta/models/flash:generateContent"},
           {"/v1beta/", "a?b", "/v1beta/models/a%3Fb:generateContent"},
           {"/own/pro:generateContent/", "unused", "/own/pro:generateContent/"},
       }) {
    static_cast<void>(provider(ByokDialect::Gemini, server.url(base), model).complete_prompt("", "", {}));
    EXPECT_EQ(server.requests().back().target, target);
  }
}

TEST_F(Cloud, ErrorsQuoteNothingAndNoRedirectIsFollowed) {
  const auto undecodable = [](std::string_view service) {
    return std::format("{} sent a reply that is not what its API returns.", service);
  };
  const struct {
    ByokDialect dialect;
    WireReply reply;
    std::string message;
  } rows[] = {
      {ByokDialect::OpenAi,
       {.status = 401, .body = "bad KEY"},
       "cloud provider 'sky' rejected request with HTTP 401 Unauthorized"},
      {ByokDialect::Anthropic,
       {.status = 301, .headers = {{"Location", "/elsewhere"}}},
       "anthropic provider 'sky' rejected request with HTTP 301 Moved Permanently"},
      {ByokDialect::Gemini,
       {.status = 599},
       "gemini provider 'sky' rejected request with HTTP 599 <unknown status code>"},
      {ByokDialect::Groq, {.body = "KEY is not JSON"}, undecodable("Groq")},
      {ByokDialect::Custom,
       {.body = R"({"choices":[{"message":{"content":null}}]})"},
       undecodable("The cloud service")},
      {ByokDialect::Gemini, {.body = R"({"candidates":[{}]})"}, undecodable("Gemini")},
  };
  for (const auto& row : rows) {
    const LoopbackServer server(row.reply);
    EXPECT_EQ(provider(row.dialect, server.url()).complete_prompt("", "", {}).error(),
              (TqError{TqError::Inference, row.message}));
    EXPECT_EQ(server.requests().size(), 1u);
  }
}

TEST_F(Cloud, AReplyWithNoTextLeftIsAFailedCall) {
  const std::string fences = R"(<UNTRUSTED_TRANSCRIPT>\n \n</UNTRUSTED_TRANSCRIPT >)";
  const std::pair<ByokDialect, std::string> rows[] = {
      {ByokDialect::OpenAi, R"({"choices":[{"message":{"content":""},"finish_reason":"stop"}]})"},
      {ByokDialect::Groq, R"({"choices":[]})"},
      {ByokDialect::Custom, R"({"choices":[{"message":{"content":")" + fences + R"("}}]})"},
      {ByokDialect::Anthropic, R"({"content":[{"type":"text","text":" \n"}]})"},
      {ByokDialect::Gemini, "{}"},
  };
  for (const auto& [dialect, body] : rows) {
    const LoopbackServer server({.body = body});
    const auto cloud = provider(dialect, server.url());
    const auto empty = cloud.complete_prompt("", "<UNTRUSTED_TRANSCRIPT>\nhi\n</UNTRUSTED_TRANSCRIPT>", {});
    ASSERT_FALSE(empty) << body;
    EXPECT_TRUE(is_empty_reply(empty.error())) << body;
    EXPECT_THAT(empty.error().message, testing::EndsWith("sent a reply without any text, so it was not used."));
    EXPECT_FALSE(cloud.process_dictation({.raw_text = "hi"}, {})) << body;
  }
}

TEST_F(Cloud, AReplyLongerThanItsTokenLimitAllowsIsCut) {
  // 16 tokens hold at most 128 bytes of text.
  const auto chat = [](std::string_view content, std::string_view more = "") {
    return std::format(R"({{"choices":[{{"message":{{"content":"{}"}}}}]{}}})", content, more);
  };
  const struct {
    std::string body;
    bool cut;
  } rows[] = {
      {chat(std::string(128, 'a')), false},
      {chat(std::string(129, 'a')), true},
      {chat("a", std::format(R"(,"usage":"{}")", std::string(128 << 10, ' '))), true},
  };
  for (const auto& [body, cut] : rows) {
    const LoopbackServer server({.body = body});
    ByokCloudConfig config = must(config_for(CloudProviderKind::CustomHttps, server.url().text()));
    config.max_tokens = 16;
    const auto reply = provider(config).complete_prompt("", "U", {});
    EXPECT_EQ(!reply && is_cut_reply(reply.error()), cut) << body.size();
  }
}

TEST_F(Cloud, HollinModeStopsACallBeforeAndAfterTheKeyIsFetched) {
  const LoopbackServer server(WireReply{});
  for (const int blocked_from_fetch : {0, 1}) {
    application->blocked_from_fetch = blocked_from_fetch;
    EXPECT_EQ(provider(ByokDialect::Custom, server.url()).complete_prompt("", "", {}).error().kind,
              TqError::AirGappedViolation);
    EXPECT_EQ(application->fetches, blocked_from_fetch);
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(Cloud, ClosingTheGateEndsTheRequestAndNoLaterReplyIsUsed) {
  const tq_test::MuteListener hanging;
  ByokCloudConfig patient = must(config_for(CloudProviderKind::CustomHttps, hanging.url().text()));
  patient.connect_timeout = patient.request_timeout = 30s;
  auto call = std::async(std::launch::async, [&] { return provider(patient).complete_prompt("", "U", {}); });
  ASSERT_TRUE(hanging.wait_for_request());
  application->closed.request_stop();
  EXPECT_TRUE(hanging.wait_until_all_closed(10s));
  ASSERT_EQ(call.wait_for(10s), std::future_status::ready);
  EXPECT_THAT(tq_test::error_text(call.get()), testing::HasSubstr("Hollin Mode"));

  application = std::make_shared<Application>();
  const LoopbackServer late([&](const tq_test::WireRequest&) {
    application->closed.request_stop();
    return WireReply{.body = R"({"choices":[{"message":{"content":"Late"}}]})"};
  });
  EXPECT_THAT(tq_test::error_text(provider(ByokDialect::OpenAi, late.url()).complete_prompt("", "U", {})),
              testing::HasSubstr("Hollin Mode"));
}

TEST_F(Cloud, ARemoteEndpointNeedsHttpsAndHollinModeOff) {
  const auto plain = provider(must(config_for(CloudProviderKind::OpenAi, "http://example.invalid")));
  EXPECT_EQ(plain.complete_prompt("", "", {}).error().message, "remote cloud endpoints must use HTTPS");
  const auto gapped = provider(must(config_for(CloudProviderKind::OpenAi, "https://example.invalid", true)));
  EXPECT_EQ(gapped.complete_prompt("", "", {}).error().kind, TqError::AirGappedViolation);
  EXPECT_EQ(gapped.probe_health({}).error().kind, TqError::AirGappedViolation);
  EXPECT_EQ(application->fetches, 0);
  EXPECT_TRUE(provider(must(config_for(CloudProviderKind::OpenAi, "https://example.invalid"))).probe_health({}));
}

TEST_F(Cloud, AnUnusableKeySendsNothing) {
  const LoopbackServer server(WireReply{});
  const auto message_with = [&](std::optional<std::string> key) {
    application->key = std::move(key);
    return provider(ByokDialect::OpenAi, server.url()).complete_prompt("", "", {}).error().message;
  };
  EXPECT_EQ(message_with(std::nullopt), "no key");
  EXPECT_EQ(message_with("  "), "credential for provider 'sky' is empty");
  EXPECT_EQ(message_with("KEY\r\nx-evil: 1"), "credential for provider 'sky' contains invalid HTTP header bytes");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(Cloud, AStopAbandonsTheRequest) {
  std::stop_source stop;
  const LoopbackServer server([&](const tq_test::WireRequest&) {
    stop.request_stop();
    return WireReply{.silent = true};
  });
  EXPECT_EQ(provider(ByokDialect::OpenAi, server.url()).complete_prompt("", "", stop.get_token()).error().message,
            "The request to OpenAI was cancelled.");
}

TEST_F(Cloud, AServiceThatCannotBeReachedIsSaidSoPlainly) {
  const auto absent = provider(ByokDialect::Anthropic, must(tq_base::Url::parse("http://127.0.0.1:1/v1?key=secret")));
  EXPECT_EQ(absent.complete_prompt("", "", {}).error().to_string(),
            "Anthropic could not be reached. Is this computer online?");
}

TEST(CloudConfig, TakesItsDialectFromTheKindAndTheHost) {
  using enum CloudProviderKind;
  EXPECT_EQ(must(config_for(Anthropic, "https://h")).dialect, ByokDialect::Anthropic);
  EXPECT_EQ(must(config_for(OpenRouter, "https://h")).dialect, ByokDialect::OpenRouter);
  EXPECT_EQ(must(config_for(CustomHttps, "https://GenerativeLanguage.googleapis.com:8/")).dialect, ByokDialect::Gemini);
  EXPECT_EQ(must(config_for(CustomHttps, "https://x.generativelanguage.googleapis.com")).dialect, ByokDialect::Custom);
  EXPECT_EQ(config_for(AssemblyAi, "https://h").error().message,
            "AssemblyAi is a speech-to-text provider and not an LLM dialect");
  EXPECT_EQ(ByokCloudConfig::from_provider_config({.id = "file"}, false).error().message,
            "expected ByokCloud provider config, got 'file'");
  EXPECT_EQ(ByokCloudProvider::create({.id = "sky", .model_name = " "}, nullptr).error().message,
            "BYOK provider 'sky' requires a non-empty model_name");
}

}  // namespace
}  // namespace tq_llm
