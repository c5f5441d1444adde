#include <sys/resource.h>

#include <deque>
#include <format>
#include <fstream>

#include "assemblyai/api_session.hpp"
#include "assemblyai/parameters.hpp"
#include "assemblyai/provider_message.hpp"
#include "assemblyai/remote_cleanup.hpp"
#include "cloud_fixture.hpp"
#include "tq_test/log_capture.hpp"

namespace {

using namespace std::chrono_literals;
using namespace tq_stt;
using namespace tq_stt::assemblyai;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using tq_test::error_text;
using tq_test::json;
using tq_test::must;
using tq_test::WireReply;
using tq_test::WireRequest;

WireReply uploaded(std::string_view url = " https://cdn.example/a ") {
  return {.body = std::format(R"({{"upload_url": "{}"}})", url)};
}
WireReply job(std::string_view status, std::string_view more = "") {
  return {.body = std::format(R"({{"id": "job-1", "status": "{}"{}}})", status, more)};
}
WireReply rate_limited(const std::string& retry_after) {
  return {.status = 429, .headers = {{"Retry-After", retry_after}}};
}

struct AssemblyAi : CloudFixture {
  AssemblyAi() { config.endpoint = server.url("/v2"); }

  /// The service gives these replies in order, and then the last one for ever.
  Outcome transcribe(std::deque<WireReply> replies, const std::function<void()>& on_status_check = {}) {
    script.replace(std::move(replies));
    calls.replace({});
    start = clock.instant();
    answer([this, on_status_check](const WireRequest& request) {
      const WireReply reply = next_reply(request);
      if (request.method == "GET" && on_status_check) on_status_check();
      return reply;
    });
    auto outcome = transcribe_with<AssemblyAiStt>(clock);
    wait_for_remote_cleanups();
    return outcome;
  }

  WireReply next_reply(const WireRequest& request) {
    calls.lock()->push_back(std::format("{} {}", request.method, clock.elapsed_ms_since(start)));
    if (request.method == "DELETE") return {};
    const auto replies = script.lock();
    const WireReply reply = replies->front();
    if (replies->size() > 1) replies->pop_front();
    return reply;
  }

  std::string failure(std::deque<WireReply> replies) { return error_text(transcribe(std::move(replies))); }

  tq_base::Instant start;
  tq_base::Guarded<std::deque<WireReply>> script;
  /// Each request's method, and its time in milliseconds.
  tq_base::Guarded<std::vector<std::string>> calls;
};

TEST_F(AssemblyAi, UploadsCreatesPollsAndDeletes) {
  hooks->key = " s3cr3t\n";
  config.model_name = "assemblyai-stt-3-7";
  input.prompt = "Quelvo; quelvo";
  const auto result =
      must(transcribe({uploaded(), job("queued"), job("queued"), job("processing"), job("processing"),
                       job("completed", R"(, "text": " Hej ", "language_code": "sv", "confidence": 0.5)")}));
  EXPECT_EQ(result.text, "Hej");
  EXPECT_EQ(result.detected_language, "sv");
  EXPECT_EQ(result.confidence, 0.5f);
  EXPECT_EQ(result.latency_ms, 7750);
  EXPECT_THAT(calls.copy(),
              ElementsAre("POST 0", "POST 0", "GET 1000", "GET 2500", "GET 4750", "GET 7750", "DELETE 7750"));

  const auto requests = server.requests();
  for (const auto& request : requests) EXPECT_EQ(request.header("authorization"), "s3cr3t");
  EXPECT_EQ(requests[0].target, "/v2/upload");
  EXPECT_EQ(requests[0].header("content-type"), "application/octet-stream");
  EXPECT_EQ(requests[0].body, wav());
  EXPECT_EQ(requests[1].target, "/v2/transcript");
  EXPECT_EQ(requests[1].header("content-type"), "application/json");
  EXPECT_EQ(
      requests[1].body,
      R"({"audio_url":"https://cdn.example/a","disfluencies":false,"format_text":true,"keyterms_prompt":["Quelvo"],)"
      R"("language_detection":true,"punctuate":true,"speech_models":["assemblyai-stt-3-7","universal-2"]})");
  EXPECT_EQ(requests[2].target, "/v2/transcript/job-1");
  EXPECT_EQ(requests.back().target, "/v2/transcript/job-1");
}

TEST_F(AssemblyAi, AJobThatIsDoneAtOnceIsStillDeletedUnlessRetentionIsAllowed) {
  input.language = "en-GB";
  EXPECT_EQ(must(transcribe({uploaded(), job("completed", R"(, "language_code": " ")")})).detected_language, "en_uk");
  EXPECT_THAT(calls.copy(), ElementsAre("POST 0", "POST 0", "DELETE 0"));

  config.zero_data_retention = false;
  input.language = "auto";
  EXPECT_EQ(must(transcribe({uploaded("http://localhost/a"), job("completed")})).detected_language, "auto");
  EXPECT_THAT(calls.copy(), ElementsAre("POST 0", "POST 0"));
}

TEST_F(AssemblyAi, RefusesRepliesThatItCannotTrust) {
  const std::pair<std::deque<WireReply>, std::string> cases[] = {
      {{uploaded(" ")}, "during audio upload: missing or oversized upload_url"},
      {{uploaded("/a")}, "upload_url is not a URL"},
      {{uploaded("https://me@cdn.example/")}, "upload_url contains credentials"},
      {{uploaded("http://cdn.example/")}, "upload_url is not HTTPS"},
      {{uploaded(), {.body = R"({"id": "../upload"})"}}, "transcript request: missing or malformed transcript id"},
      {{uploaded(), job("Com pleted!")}, "transcript request: unknown transcript status 'Completed'"},
      {{uploaded(), job("queued"), {.body = "7"}}, "status check: body is not the documented transcript JSON"},
      {{uploaded(), job("error")}, "could not transcribe the audio: no reason was given"},
      {{uploaded(), job("error", R"(, "error": "bad s3cr3t")")}, "could not transcribe the audio: bad [REDACTED]"},
      {{{.body = std::string((16 << 20) + 1, ' ')}}, "returned a response larger than 16777216 bytes"},
  };
  for (const auto& [replies, ending] : cases) EXPECT_THAT(failure(replies), EndsWith(ending));

  input.samples = input.samples.first(2559);
  EXPECT_THAT(failure({uploaded()}), EndsWith("needs at least 160 ms of audio"));
}

TEST_F(AssemblyAi, RepeatsAnUploadOnlyWhenItWasTurnedAway) {
  EXPECT_THAT(failure({rate_limited("+5")}), EndsWith("returned HTTP 429 during audio upload: rate limited."));
  EXPECT_THAT(calls.copy(), ElementsAre("POST 0", "POST 5000", "POST 10000"));

  EXPECT_THAT(failure({rate_limited("1.5"), rate_limited("-1"), {503, "Service Unavailable"}}),
              EndsWith("the provider had a server error. Provider message: Service Unavailable"));
  EXPECT_THAT(calls.copy(), ElementsAre("POST 0", "POST 500", "POST 1500"));

  EXPECT_THAT(failure({{503, " <html>"}}), EndsWith("the provider had a server error."));
  EXPECT_THAT(calls.copy(), ElementsAre("POST 0"));

  config.endpoint = must(tq_base::Url::parse("http://127.0.0.1:1"));
  EXPECT_THAT(failure({}), HasSubstr("connection_failed"));
  EXPECT_EQ(clock.elapsed_ms_since(start), 1500);
}

TEST_F(AssemblyAi, BearsTwoFailedStatusChecksInARowAndAnyRateLimit) {
  must(transcribe({uploaded(),
                   job("queued"),
                   {500},
                   {502},
                   job("queued"),
                   {503},
                   rate_limited("120"),
                   {429},
                   {504},
                   job("completed")}));
  EXPECT_THAT(calls.copy(), ElementsAre("POST 0", "POST 0", "GET 1000", "GET 2000", "GET 3000", "GET 4500", "GET 6000",
                                        "GET 36000", "GET 39000", "GET 42000", "DELETE 42000"));

  EXPECT_THAT(failure({uploaded(), job("queued"), {503}}), HasSubstr("HTTP 503 during transcript status check"));
  EXPECT_EQ(calls.copy().back(), "DELETE 3000");
  EXPECT_THAT(failure({uploaded(), job("queued"), {501}}), HasSubstr("HTTP 501"));
  EXPECT_EQ(calls.copy().back(), "DELETE 1000");
}

TEST_F(AssemblyAi, EndsAtItsDeadlineWhetherWaitingOrSending) {
  EXPECT_THAT(failure({uploaded(), job("queued")}),
              EndsWith("timed out after 180 s during transcript status check (last status: queued)"));
  EXPECT_EQ(calls.copy().back(), "DELETE 180000");

  answer([this](const WireRequest& request) {
    if (request.target != "/v2/upload") return WireReply{.silent = true};
    clock.advance(179'950ms);
    return uploaded();
  });
  EXPECT_THAT(error_text(transcribe_with<AssemblyAiStt>(clock)),
              EndsWith("timed out after 179 s during transcript request"));
}

TEST_F(AssemblyAi, AnAbandonedJobIsDeletedButNotInHollinMode) {
  const tq_test::LogCapture log;
  const auto blocked = transcribe({uploaded(), job("queued")}, [this] { hooks->hollin_mode = true; });
  EXPECT_THAT(error_text(blocked), HasSubstr("Hollin Mode"));
  EXPECT_THAT(calls.copy(), ElementsAre("POST 0", "POST 0", "GET 1000"));
  EXPECT_THAT(log.text(), HasSubstr("skipped remote transcript cleanup: Hollin Mode is on"));

  hooks->hollin_mode = false;
  const auto stopped = transcribe({uploaded(), job("queued")}, [this] { stop.request_stop(); });
  EXPECT_THAT(error_text(stopped), EndsWith("transcription was cancelled"));
  EXPECT_EQ(calls.copy().back(), "DELETE 1000");
}

/// Leaves this process room for small allocations, but none for a thread's stack.
void leave_no_room_for_a_thread() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line) && !line.starts_with("VmSize:")) {
  }
  const rlim_t in_use = std::stoull(line.substr(line.find_first_of("0123456789"))) * 1024;
  const rlimit limit{in_use + (2 << 20), RLIM_INFINITY};
  ::setrlimit(RLIMIT_AS, &limit);
}

TEST(AssemblyAiCleanup, ACleanupThatCannotStartItsThreadIsLoggedAndNotThrown) {
  const auto without_room = [] {
    const tq_test::LogCapture log;
    const cloud::CloudClientBase base{.config = {.endpoint = *tq_base::Url::parse("https://api.example/v2")}};
    leave_no_room_for_a_thread();
    begin_remote_cleanup(base, "key", "/transcript/job-1");
    std::_Exit(log.text().contains("remote transcript cleanup could not start") ? 0 : 1);
  };
  EXPECT_EXIT(without_room(), testing::ExitedWithCode(0), "");
}

TEST(AssemblyAiParameters, MapLanguageTags) {
  const std::pair<const char*, const char*> cases[] = {
      {"EN-us", "en_us"}, {"en_UK", "en_uk"}, {" en-AU", "en_au"}, {"en-CA", "en"}, {"en_", "en"},    {"nb-NO", "no"},
      {"pt-BR", "pt"},    {"yue", "yue"},     {"AUTO", "-"},       {"", "-"},       {"english", "-"}, {"e1", "-"}};
  for (const auto& [tag, code] : cases) EXPECT_EQ(assemblyai_language_code(tag).value_or("-"), code) << tag;
}

TEST(AssemblyAiParameters, ListModelsAndTermsThatTheServiceAccepts) {
  EXPECT_THAT(must(parse_speech_models("p", "Universal-2, universal-2 ,nano")), ElementsAre("universal-2", "nano"));
  EXPECT_THAT(error_text(parse_speech_models("p", ", ,")), EndsWith("requires a non-empty model_name"));
  EXPECT_THAT(error_text(parse_speech_models("p", "nova 3")), EndsWith("has an invalid AssemblyAI model name"));
  EXPECT_THAT(build_keyterms(std::string(101, 'x') + ",a b c d e f g,a b c d e f", 9), ElementsAre("a b c d e f"));

  tq_types::SttAudioInput input{.language = "de", .prompt = ""};
  for (int term = 0; term < 1001; ++term) *input.prompt += std::format("{},", term);
  const auto flagship = transcript_request("url", {"assemblyai-stt-3-7"}, input);
  EXPECT_EQ(flagship["keyterms_prompt"].items().size(), 1000);
  EXPECT_EQ(flagship["speech_models"], json(R"(["assemblyai-stt-3-7"])"));
  EXPECT_EQ(flagship["language_code"], "de");
  EXPECT_FALSE(flagship.find("language_detection"));
  EXPECT_EQ(transcript_request("url", {"universal-2"}, input)["keyterms_prompt"].items().size(), 200);
}

TEST(AssemblyAiParameters, UrlsLieUnderTheVersion) {
  for (const auto& [base, path] :
       {std::pair<std::string, std::string>{"/?a#b", "/v2"}, {"/api/v2//", "/api/v2"}, {"/V2", "/V2/v2"}}) {
    EXPECT_EQ(api_url(must(tq_base::Url::parse("https://host" + base)), "/upload").text(),
              "https://host" + path + "/upload");
  }
}

TEST(AssemblyAiMessages, AreMadeSafeToShow) {
  EXPECT_EQ(sanitize_provider_message("key\tkey1,\n see (HTTPS://a/b) \x1b[0m \x07", " key1 "),
            "key [REDACTED], see [url] [0m");
  EXPECT_EQ(sanitize_provider_message(" \x07 ", ""), std::nullopt);
  // A control character inside the key would hide it from the redaction, and then be dropped.
  EXPECT_EQ(sanitize_provider_message("bad key k\aey1\x1b.", "key1"), "bad key [REDACTED].");
  EXPECT_EQ(sanitize_provider_message("é" + std::string(299, 'x'), "k"), "é" + std::string(239, 'x') + "…");
}

}  // namespace
