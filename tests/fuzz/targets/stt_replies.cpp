// What a speech service answers over HTTP, through the real engines and a service on loopback.

#include <format>

#include "reply_service.hpp"
#include "target.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"
#include "tq_stt/assemblyai.hpp"
#include "tq_stt/local.hpp"

namespace tq_fuzz {
namespace {

using namespace tq_stt;
using tq_test::LoopbackServer;
using tq_test::WireReply;
using tq_test::WireRequest;
using tq_types::TqResult;

constexpr std::string_view kKey = "dg-Kx7Rm2Wq9Lt4Zp8Vn3Hb6Jc1Fs5Gd0Ty";
constexpr std::size_t kAssemblyAi = 4;

struct Keys final : cloud::SecretResolver {
  TqResult<tq_types::EphemeralSecret> resolve_secret(const tq_types::KeychainRef&) const override {
    return tq_types::EphemeralSecret(std::string(kKey));
  }
};

/// OpenAI's, Deepgram, whisper.cpp's server, a server of OpenAI's kind, and AssemblyAI.
using Engines = std::vector<std::shared_ptr<const tq_types::SttProvider>>;

tq_base::ManualClock& polling_clock() {
  static tq_base::ManualClock clock;
  return clock;
}

Engines make_engines(const LoopbackServer& server) {
  const auto keys = std::make_shared<Keys>();
  const cloud::CloudSttConfig config{.provider_id = "ears",
                                     .endpoint = server.url("/v1"),
                                     .model_name = "best",
                                     .keychain_ref = {"s", "a"},
                                     .zero_data_retention = false};
  const auto shared = [](auto engine) -> std::shared_ptr<const tq_types::SttProvider> {
    return std::make_shared<decltype(engine)>(std::move(engine));
  };
  Engines made;
  made.push_back(shared(cloud::OpenAiWhisperStt::create(config, keys).value()));
  made.push_back(shared(cloud::DeepgramStt::create(config, keys).value()));
  for (const bool openai_compatible : {false, true}) {
    made.push_back(shared(
        local::LocalHttpWhisperProvider::create(
            {.id = "desk", .endpoint = server.url(), .model_name = "small", .openai_compatible = openai_compatible})
            .value()));
  }
  made.push_back(shared(assemblyai::AssemblyAiStt::create(config, keys, polling_clock()).value()));
  return made;
}

/// The body. AssemblyAI's requests, its upload first, are answered in turn with the pieces between form feeds, and at
/// their end with "not found".
tq_test::LoopbackServer::Handler answers(const FuzzedReply& reply) {
  std::vector<std::string_view> pieces{reply.body};
  if (reply.reader == kAssemblyAi) pieces = tq_base::split(reply.body, '\f');
  auto replies = std::make_shared<std::vector<WireReply>>();
  for (const std::string_view piece : pieces) replies->push_back({.status = 200, .body = std::string(piece)});
  replies->front().status = reply.status;
  auto next = std::make_shared<std::size_t>(0);
  return [replies, next](const WireRequest&) -> WireReply {
    if (*next == replies->size()) return {.status = 404};
    return (*replies)[(*next)++];
  };
}

void require_discreet(const tq_types::TqError& error, const FuzzedReply& reply) {
  const std::string& text = error.message;
  require(tq_base::is_valid_utf8(text) && !text.contains(kKey) && !text.contains("http://") &&
          !text.contains("https://"));
  if (reply.status / 100 != 2 && reply.status != 429) {
    require(text.contains(std::format("returned HTTP {}", reply.status)));
  }
  // AssemblyAI quotes the service's own message, made safe.
  if (reply.reader != kAssemblyAi) require(!text.contains("127.0.0.1") && !quotes_body(text, reply.body));
}

void transcribe(std::string_view input) {
  static ReplyService<Engines> service(make_engines);
  static const std::vector<float> samples(2560, 0.25f);
  const FuzzedReply reply = FuzzedReply::of(input, 5);
  const tq_types::SttAudioInput audio{.samples = samples, .language = "en"};
  const Engines& engines = service.next();
  service.answer(answers(reply));
  const auto result = engines[reply.reader]->transcribe(audio, {});
  if (!result) return require_discreet(result.error(), reply);
  require(tq_base::is_valid_utf8(result->text + result->detected_language.value_or("")));
}

const std::string kUploaded = R"({"upload_url":" https://cdn.example/audio/1 "})"
                              "\f";

std::string seed(std::size_t reader, std::string_view body) { return static_cast<char>(reader) + std::string(body); }

}  // namespace

Target stt_replies_target() {
  return {
      "stt_replies",
      transcribe,
      {seed(0, R"({"task":"transcribe","language":"english","duration":0.16,"text":" Send it. ","segments":[]})"),
       seed(1, R"({"metadata":{},"results":{"channels":[{"detected_language":"de","alternatives":)"
               R"([{"transcript":"Schick es.","confidence":0.93,"words":[]}]}]}})"),
       seed(1, R"({"results":{"channels":[{"alternatives":[]}]}})"), seed(2, R"({"text":"Send it.\n"})"),
       seed(3, R"({"text":"Send it.","language":"en"})"),
       seed(4, kUploaded +
                   R"({"id":"tx-1","status":"queued"})"
                   "\f"
                   R"({"id":"tx-1","status":"processing"})"
                   "\f"
                   R"({"id":"tx-1","status":"completed","text":"Send it.","language_code":"en","confidence":0.9})"),
       seed(4, kUploaded + R"({"id":"tx_2","status":"error","error":"Bad audio at https://cdn.example/x \u0007 key )" +
                   std::string(kKey) + R"("})"),
       // The key, cut by a control character, once passed the redaction.
       seed(4,
            kUploaded + R"({"id":"tx_3","status":"error","error":"echo dg-Kx7Rm2Wq9\u0007Lt4Zp8Vn3Hb6Jc1Fs5Gd0Ty"})"),
       seed(4 + 5 * 6, R"({"error":"Authentication error, API token missing/invalid"})"),
       seed(4, R"({"upload_url":"https://user:secret@cdn.example/a"})"),
       seed(4, R"({"upload_url":"http://cdn.example/a"})")}};
}

}  // namespace tq_fuzz
