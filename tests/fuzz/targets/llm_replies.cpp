// What a language model's service answers over HTTP: the cloud dialects and the local servers, through the real
// providers and a service on loopback.

#include <format>

#include "reply_service.hpp"
#include "target.hpp"
#include "tq_base/unicode.hpp"
#include "tq_llm/byok_cloud.hpp"
#include "tq_llm/local_server.hpp"
#include "tq_llm/prompt.hpp"

namespace tq_fuzz {
namespace {

using namespace tq_llm;
using tq_test::LoopbackServer;
using tq_types::TqResult;

constexpr std::string_view kKey = "sk-ant-Qz4Wm8Rt2Yp6Hs0Kd3Lf7Xc1Vb5Nj9Ga";
constexpr std::string_view kPrompt = "zq-prompt-Xerxes-41";

struct Keys final : SecretResolver {
  TqResult<tq_types::EphemeralSecret> resolve_secret(const tq_types::KeychainRef&) const override {
    return tq_types::EphemeralSecret(std::string(kKey));
  }
};

struct Providers {
  std::vector<ByokCloudProvider> clouds;
  /// Ollama, Ollama in Hollin Mode, and the OpenAI kind.
  std::vector<LocalServerProvider> locals;
  std::string address;
};

Providers make_providers(const LoopbackServer& server) {
  Providers made{.address = std::format("127.0.0.1:{}", server.port())};
  for (const ByokDialect dialect : {ByokDialect::OpenAi, ByokDialect::Anthropic, ByokDialect::Gemini}) {
    made.clouds.push_back(ByokCloudProvider::create({.id = "sky",
                                                     .endpoint = server.url("/v1"),
                                                     .model_name = "m",
                                                     .keychain_ref = {"s", "a"},
                                                     .dialect = dialect},
                                                    std::make_shared<Keys>())
                              .value());
  }
  using enum tq_types::LocalServerKind;
  for (const auto& [kind, air_gapped] : {std::pair{Ollama, false}, {Ollama, true}, {OpenAiCompatible, false}}) {
    made.locals.push_back(
        LocalServerProvider::create(
            {.id = "desk", .kind = kind, .endpoint = server.url(), .model_name = "llama3", .air_gapped = air_gapped})
            .value());
  }
  return made;
}

/// Of a cloud: nothing of the key, the address, the prompt or the reply.
void require_discreet(const tq_types::TqError& error, std::string_view body, const Providers& providers) {
  const std::string& text = error.message;
  require(tq_base::is_valid_utf8(text) && !text.contains(kKey) && !text.contains(providers.address) &&
          !text.contains(kPrompt));
  require(!quotes_body(text, body));
}

/// A local server's own words may be shown, but only a bounded start of them.
void require_bounded(const tq_types::TqError& error) {
  require(tq_base::is_valid_utf8(error.message) && error.message.size() < 2048);
}

void read_text(std::string_view text) {
  require(tq_base::is_valid_utf8(text));
  const tq_types::DictationRequest request{.raw_text = "um send it"};
  const auto response = build_dictation_response(request, text, "m", 0);
  require(tq_base::is_valid_utf8(response.final_text));
}

void answer(std::string_view input) {
  static ReplyService<Providers> service(make_providers);
  const FuzzedReply reply = FuzzedReply::of(input, 8);
  const tq_test::WireReply wire{.status = reply.status, .body = std::string(reply.body)};
  const Providers& providers = service.next();
  service.answer([wire](const tq_test::WireRequest&) { return wire; });
  {
    if (reply.reader < providers.clouds.size()) {
      const auto text = providers.clouds[reply.reader].complete_prompt("Be brief.", kPrompt, {});
      // Anthropic's and Gemini's replies are made of pieces, and no piece is no answer.
      if (!text) return require_discreet(text.error(), reply.body, providers);
      read_text(*text);
      return require(reply.reader == 0 || !text->empty());
    }
    const std::size_t local = reply.reader - providers.clouds.size();
    if (local < providers.locals.size()) {
      const auto text = providers.locals[local].complete_prompt("Be brief.", kPrompt, {});
      if (text) return read_text(*text);
      return require_bounded(text.error());
    }
    const auto models = providers.locals[local == providers.locals.size() ? 0 : 2].discover_models();
    if (!models) return require_bounded(models.error());
    for (const LocalModelInfo& model : *models)
      require(tq_base::is_valid_utf8(model.name + model.owned_by.value_or("")));
  }
}

std::string seed(std::size_t reader, std::string_view body) { return static_cast<char>(reader) + std::string(body); }

}  // namespace

Target llm_replies_target() {
  return {"llm_replies",
          answer,
          {seed(0, R"({"id":"c","choices":[{"index":0,"message":{"role":"assistant","content":" Send it. "}}]})"),
           seed(0, R"({"choices":[{"message":{"content":"{\"cleaned_text\":\"Send it.\",\"fillers_removed\":1}"}}]})"),
           seed(1, R"({"content":[{"type":"thinking","thinking":"x"},{"type":"text","text":"Send "},)"
                   R"({"type":"text","text":"it."}],"stop_reason":"end_turn"})"),
           seed(2, R"({"candidates":[{"content":{"parts":[{"text":"Send"},{"text":" it."}],"role":"model"}}]})"),
           seed(3, R"({"model":"llama3","message":{"role":"assistant","content":"Send it."},"done":true})"),
           seed(4, R"({"models":[{"name":"llama3:latest","model":"llama3:latest","size":4661224676}],)"
                   R"("message":{"content":"Send it."}})"),
           seed(4, R"({"models":[{"name":"llama3","remote_host":"https://ollama.com:443","remote_model":"l"}]})"),
           seed(5, R"({"object":"chat.completion","choices":[{"message":{"content":"Send it."}}]})"),
           seed(6, R"({"models":[{"name":"qwen:7b","size":1},{"name":"llama3:cloud"}]})"),
           seed(7, R"({"object":"list","data":[{"id":"llama3","owned_by":"me"},{"id":"phi"}]})"),
           seed(5 + 8 * 8, "Model not found: llama3\n\xff\xfe")}};
}

}  // namespace tq_fuzz
