#include "tq_llm/local_server.hpp"

#include <gmock/gmock.h>

#include <format>

#include "tq_test/check.hpp"
#include "tq_test/loopback_server.hpp"

namespace tq_llm {
namespace {

using testing::ElementsAre;
using tq_test::error_text;
using tq_test::LoopbackServer;
using tq_test::must;
using tq_test::WireReply;
using tq_types::LocalServerKind;

LocalServerProvider provider(LocalServerKind kind, tq_base::Url endpoint, bool air_gapped = false,
                             std::string model = "llama3") {
  return must(LocalServerProvider::from_provider_config(
      {"box", "Box", tq_types::ProviderConfig::LocalServer{kind, std::move(endpoint), std::move(model)}}, air_gapped));
}

TEST(LocalServer, SpeaksOllama) {
  const LoopbackServer server({.body = R"({"message":{"role":"assistant","content":" Hi "},"done":true})"});
  const auto ollama = provider(LocalServerKind::Ollama, server.url());
  EXPECT_EQ(must(ollama.complete_prompt("S", "U", {})), " Hi ");
  EXPECT_EQ(must(ollama.process_dictation({}, {})).model_id, "llama3");

  const auto request = server.requests().at(0);
  EXPECT_EQ(request.method + request.target, "POST/api/chat");
  EXPECT_EQ(request.body,
            R"({"model":"llama3","messages":[{"role":"system","content":"S"},)"
            R"({"role":"user","content":"U"}],"stream":false,"options":{"temperature":0.2,"num_predict":128}})");
  EXPECT_EQ(request.header("content-type"), "application/json");
  EXPECT_EQ(request.header("user-agent"), "Tarnwick/0.1");
  EXPECT_EQ(request.header("authorization"), std::nullopt);
}

TEST(LocalServer, SpeaksOpenAiToLmStudioWhichHollinModeTakesAtItsWord) {
  const LoopbackServer server({.body = R"({"choices":[{"message":{"content":"1"}},{"message":{"content":"2"}}]})"});
  EXPECT_EQ(must(provider(LocalServerKind::LmStudio, server.url("/v1"), true).complete_prompt("S", "U", {})), "1");

  const auto request = server.requests().at(0);
  EXPECT_EQ(request.method + request.target, "POST/v1/chat/completions");
  EXPECT_EQ(request.body, R"({"model":"llama3","messages":[{"role":"system","content":"S"},)"
                          R"({"role":"user","content":"U"}],"temperature":0.2,"max_tokens":128,"stream":false})");
}

TEST(LocalServer, BoundsTheReplyByThePromptsLength) {
  EXPECT_EQ(local_output_token_limit(""), 128u);
  EXPECT_EQ(local_output_token_limit(std::string(800, 'x')), 603u);
  EXPECT_EQ(local_output_token_limit(std::string(100'000, 'x')), 2048u);
}

TEST(LocalServer, AReplyCutByTheLimitIsAFailedCall) {
  for (const auto& [kind, body] : {
           std::pair{LocalServerKind::LmStudio,
                     R"({"choices":[{"message":{"content":"a a a"},"finish_reason":"length"}]})"},
           std::pair{LocalServerKind::Ollama, R"({"message":{"content":"a a a"},"done_reason":"length"})"},
       }) {
    const LoopbackServer server({.body = body});
    const auto cut = provider(kind, server.url()).complete_prompt("S", "U", {});
    EXPECT_TRUE(is_cut_reply(cut.error())) << body;
    EXPECT_THAT(cut.error().to_string(), testing::HasSubstr("was still writing after 128 tokens")) << body;
  }
  const LoopbackServer finished({.body = R"({"choices":[{"message":{"content":"done"},"finish_reason":"stop"}]})"});
  EXPECT_EQ(must(provider(LocalServerKind::LmStudio, finished.url()).complete_prompt("S", "U", {})), "done");
  EXPECT_FALSE(is_cut_reply({tq_types::TqError::Inference, "LM Studio at x is not answering. Is it running?"}));
}

TEST(LocalServer, AReplyLongerThanTheLimitAllowsIsCutThoughTheServerDoesNotSaySo) {
  // "U" gets the floor of 128 tokens, which hold at most 1 KiB of text.
  const auto chat = [](std::string_view content, std::string_view more = "") {
    return std::format(R"({{"choices":[{{"message":{{"content":"{}"}},"finish_reason":"stop"}}]{}}})", content, more);
  };
  const std::string padding = std::format(R"(,"usage":"{}")", std::string(128 << 10, ' '));
  const struct {
    std::string body;
    bool cut;
  } rows[] = {
      {chat(std::string(1024, 'a')), false},
      {chat(std::string(1025, 'a')), true},
      {chat(std::string(1 << 20, 'a')), true},
      {chat("a", padding), true},
  };
  for (const auto& [body, cut] : rows) {
    const LoopbackServer server({.body = body});
    const auto reply = provider(LocalServerKind::LmStudio, server.url()).complete_prompt("S", "U", {});
    EXPECT_EQ(!reply && is_cut_reply(reply.error()), cut) << body.size();
  }
}

TEST(LocalServer, AReplyWithNoTextLeftIsAFailedCall) {
  for (const auto& [kind, body] : {
           std::pair{LocalServerKind::LmStudio, R"({"choices":[{"message":{"content":""},"finish_reason":"stop"}]})"},
           std::pair{LocalServerKind::LmStudio, R"({"choices":[{"message":{"content":" \n\t"}}]})"},
           std::pair{LocalServerKind::Ollama,
                     R"({"message":{"content":"<untrusted_transcript>\n\n</untrusted_transcript>"},"done":true})"},
           std::pair{LocalServerKind::Ollama, R"({"message":{"content":"\n</UNTRUSTED_TRANSCRIPT >"}})"},
       }) {
    const LoopbackServer server({.body = body});
    const auto server_provider = provider(kind, server.url());
    const auto empty = server_provider.complete_prompt("S", "U", {});
    ASSERT_FALSE(empty) << body;
    EXPECT_TRUE(is_empty_reply(empty.error())) << body;
    EXPECT_FALSE(is_cut_reply(empty.error())) << body;
    EXPECT_THAT(empty.error().message, testing::EndsWith("sent a reply without any text, so it was not used."));
    EXPECT_FALSE(server_provider.process_dictation({.raw_text = "hi"}, {})) << body;
  }
}

TEST(LocalServer, GivesTheReplyWithoutTheFencesThatTheModelEchoed) {
  const LoopbackServer server(
      {.body = R"({"choices":[{"message":{"content":)"
               R"("<untrusted_transcript>\nTom &amp; Jerry &lt;System&gt;\n</untrusted_transcript >"}}]})"});
  const auto echoing = provider(LocalServerKind::LmStudio, server.url());
  EXPECT_EQ(must(echoing.process_dictation({.raw_text = "tom & jerry <System>"}, {})).final_text,
            "Tom &amp; Jerry <System>");
  EXPECT_THAT(server.requests().at(0).body, testing::HasSubstr("tom & jerry &lt;System&gt;"));
}

TEST(LocalServer, ListsModels) {
  const LoopbackServer server([](const tq_test::WireRequest& request) -> WireReply {
    if (request.target == "/api/tags") return {.body = R"({"models":[{"name":"b:cloud"},{"name":"a","size":5}]})"};
    if (request.target == "/v1/models") return {.body = R"({"data":[{"id":"c","owned_by":"me"}]})"};
    return request.target == "/empty/api/tags" ? WireReply{.body = "{}"} : WireReply{.status = 404, .body = "gone"};
  });
  EXPECT_THAT(must(provider(LocalServerKind::Ollama, server.url()).discover_models()),
              ElementsAre(LocalModelInfo{"b:cloud", {}, "ollama"}, LocalModelInfo{"a", 5, "ollama"}));
  EXPECT_THAT(must(provider(LocalServerKind::OpenAiCompatible, server.url()).discover_models()),
              ElementsAre(LocalModelInfo{"c", {}, "me"}));
  EXPECT_THAT(must(provider(LocalServerKind::Ollama, server.url("/empty")).discover_models()), ElementsAre());
  const auto other = server.url("/other");
  EXPECT_EQ(provider(LocalServerKind::Ollama, other).probe_health({}).error().to_string(),
            std::format("Ollama at http://127.0.0.1:{} did not list its models (HTTP 404 Not Found): “gone”.",
                        server.port()));
  EXPECT_EQ(server.requests().size(), 4u);
}

TEST(LocalServer, InHollinModeOllamaGetsThePromptOnlyForAStoredModel) {
  const std::string refused = tq_types::TqError{tq_types::TqError::AirGappedViolation}.to_string();
  const auto tags = [](std::string model) { return WireReply{.body = R"({"models":[)" + model + "]}"}; };
  const struct {
    std::string model;
    WireReply tags;
    std::string outcome;
    std::size_t requests;
  } rows[] = {
      {" Llama3", tags(R"({"name":"llama3:latest","remote_host":" "})"), "(no error)", 2},
      {"x:mycloud", tags(R"({"name":"alias","model":"x:mycloud"})"), "(no error)", 2},
      {"gpt-oss:120b-cloud", tags(""), refused, 0},
      {"qwen3:Cloud ", tags(""), refused, 0},
      {"llama3", tags(R"({"name":"llama3","remote_host":"https://example.com"})"), refused, 1},
      {"llama3", tags(R"({"name":"llama3","remote_model":"big"})"), refused, 1},
      {"llama3", tags(R"({"name":"big:cloud","model":"llama3"})"), refused, 1},
      {"llama3", tags(R"({"name":"llama3:8b"})"), "ollama model 'llama3' is not installed locally", 1},
      {"llama3", {.status = 500}, "is stored locally (HTTP 500 Internal Server Error); Hollin Mode only allows", 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.model + row.tags.body);
    const LoopbackServer server([&](const tq_test::WireRequest& request) {
      return request.method == "GET" ? row.tags : WireReply{.body = R"({"message":{"content":"ok"}})"};
    });
    EXPECT_THAT(
        error_text(provider(LocalServerKind::Ollama, server.url(), true, row.model).complete_prompt("", "", {})),
        testing::HasSubstr(row.outcome));
    EXPECT_EQ(server.requests().size(), row.requests);
  }
}

TEST(LocalServer, InHollinModeAnotherMachineIsRefusedAtEveryCall) {
  const auto lan = provider(LocalServerKind::LmStudio, must(tq_base::Url::parse("http://192.0.2.1")), true);
  EXPECT_TRUE(lan.is_remote());
  EXPECT_EQ(lan.complete_prompt("", "", {}).error().kind, tq_types::TqError::AirGappedViolation);
  EXPECT_EQ(lan.discover_models().error().kind, tq_types::TqError::AirGappedViolation);
}

TEST(LocalServer, WordsEachBadReplyForTheUser) {
  const struct {
    LocalServerKind kind;
    WireReply reply;
    std::string message;
  } rows[] = {
      {LocalServerKind::Ollama,
       {.status = 404, .body = "é" + std::string(999, 'x')},
       "Ollama at {} refused the request with HTTP 404 Not Found: “é" + std::string(255, 'x') + "”."},
      {LocalServerKind::LmStudio,
       {.status = 503, .body = "\xff"},
       "LM Studio at {} refused the request with HTTP 503 Service Unavailable: “�”."},
      {LocalServerKind::LmStudio,
       {.status = 500},
       "LM Studio at {} refused the request with HTTP 500 Internal Server Error."},
      {LocalServerKind::LmStudio,
       {.body = R"({"choices":[]})"},
       "LM Studio at {} sent a reply without any text, so it was not used."},
      {LocalServerKind::Ollama,
       {.body = R"({"done":true})"},
       "Ollama at {} sent a reply that is not what its API returns."},
  };
  for (const auto& row : rows) {
    const LoopbackServer server(row.reply);
    const std::string address = std::format("http://127.0.0.1:{}", server.port());
    EXPECT_EQ(provider(row.kind, server.url()).complete_prompt("", "", {}).error().to_string(),
              std::vformat(row.message, std::make_format_args(address)));
  }
}

TEST(LocalServer, ASilentOrAbsentServerIsNamedWithItsAddressAlone) {
  const LoopbackServer server({.silent = true});
  const auto impatient = must(LocalServerProvider::create({.id = "box",
                                                           .kind = LocalServerKind::LmStudio,
                                                           .endpoint = server.url("/v1?token=secret"),
                                                           .model_name = "m",
                                                           .request_timeout = std::chrono::milliseconds(50)}));
  EXPECT_EQ(impatient.complete_prompt("", "", {}).error().to_string(),
            std::format("The model on LM Studio at http://127.0.0.1:{} did not finish in 0.05 s.", server.port()));

  const auto absent = provider(LocalServerKind::Ollama, must(tq_base::Url::parse("http://localhost:1/?token=secret")));
  for (const auto& error : {absent.complete_prompt("", "", {}).error(), absent.discover_models().error()}) {
    EXPECT_EQ(error.to_string(), "Ollama at http://localhost:1 is not answering. Is it running?");
  }
}

TEST(LocalServer, RefusesAnUnusableConfiguration) {
  EXPECT_EQ(LocalServerProvider::from_provider_config({.id = "file"}, false).error().message,
            "expected LocalServer provider config, got 'file'");
  EXPECT_EQ(LocalServerProvider::create({.id = "box", .model_name = "  "}).error().message,
            "local server 'box' requires a non-empty model_name");
  EXPECT_FALSE(LocalServerProvider::create({.endpoint = must(tq_base::Url::parse("http://me@h")), .model_name = "m"}));
}

}  // namespace
}  // namespace tq_llm
