#include "cloud_fixture.hpp"
#include "tq_test/openai_service.hpp"

namespace {

using namespace std::chrono_literals;
using namespace tq_stt;
using namespace tq_stt::cloud;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
using tq_test::error_text;
using tq_test::must;
using tq_test::WireReply;
using tq_types::TqError;

enum class Service { OpenAi, Deepgram, AssemblyAi };

struct EveryCloudEngine : CloudFixture, testing::WithParamInterface<Service> {
  Outcome transcribe() {
    if (GetParam() == Service::OpenAi) return transcribe_with<OpenAiWhisperStt>();
    if (GetParam() == Service::Deepgram) return transcribe_with<DeepgramStt>();
    return transcribe_with<assemblyai::AssemblyAiStt>(clock);
  }
};
INSTANTIATE_TEST_SUITE_P(, EveryCloudEngine, testing::Values(Service::OpenAi, Service::Deepgram, Service::AssemblyAi));

TEST_P(EveryCloudEngine, ExplainsAFailureWithoutTheKeyOrTheUrl) {
  const std::string echo = R"({"error": "s3cr3t at http://127.0.0.1/v1"})";
  const std::pair<WireReply, std::string> cases[] = {
      {{401, echo}, "returned HTTP 401"},
      {{429, echo}, "returned HTTP 429"},
      {{500, echo}, "returned HTTP 500"},
      {{.status = 307, .headers = {{"Location", "/elsewhere"}}}, "returned HTTP 307"},
      {{200, "\xff garbage"}, "invalid"},
      {{200, R"("s3cr3t at http://127.0.0.1/v1")"}, "invalid"},
      {{200, "{}"}, "invalid"},
      {{200, ""}, "invalid"},
  };
  for (const auto& [reply, explanation] : cases) {
    answer(reply);
    EXPECT_THAT(error_text(transcribe()),
                AllOf(StartsWith("transcription error: STT provider 'mine' "), HasSubstr(explanation),
                      Not(HasSubstr("s3cr3t")), Not(HasSubstr("127.0.0.1"))));
    EXPECT_NE(last_request().target, "/elsewhere");
  }
}

TEST_P(EveryCloudEngine, GivesUpOnASilentOrAbsentService) {
  answer({.silent = true});
  config.request_timeout = 100ms;
  EXPECT_EQ(transcribe().error().message, "STT provider 'mine' HTTP timeout: status=None");

  config.request_timeout = 60s;
  config.endpoint = must(tq_base::Url::parse("http://127.0.0.1:1/v1?token=s3cr3t"));
  EXPECT_EQ(transcribe().error().message, "STT provider 'mine' HTTP connection_failed: status=None");
}

TEST_P(EveryCloudEngine, AbandonsARequestWhenStopped) {
  answer([this](const auto&) {
    stop.request_stop();
    return WireReply{.silent = true};
  });
  EXPECT_EQ(transcribe().error().message, "STT provider 'mine' transcription was cancelled");
}

TEST_P(EveryCloudEngine, SendsNothingInHollinMode) {
  config.air_gapped = true;
  EXPECT_EQ(transcribe().error().kind, TqError::AirGappedViolation);
  config.air_gapped = false;
  hooks->hollin_mode = true;
  EXPECT_EQ(transcribe().error().kind, TqError::AirGappedViolation);
  EXPECT_EQ(hooks->keys_read, 0);

  hooks->hollin_mode = false;
  hooks->hollin_mode_comes_with_key = true;
  EXPECT_EQ(transcribe().error().kind, TqError::AirGappedViolation);
  EXPECT_TRUE(server.requests().empty());
}

TEST_P(EveryCloudEngine, ClosingTheGateEndsTheRequestAndNoLaterReplyIsUsed) {
  const std::string late = R"({"text": "Late", "upload_url": "http://127.0.0.1/upload",
                              "results": {"channels": [{"alternatives": [{"transcript": "Late"}]}]}})";
  for (const bool answers : {false, true}) {
    hooks = std::make_shared<Hooks>();
    answer([&](const auto&) {
      hooks->closed.request_stop();
      return WireReply{.body = late, .silent = !answers};
    });
    EXPECT_THAT(error_text(transcribe()), HasSubstr("Hollin Mode")) << answers;
  }
}

TEST_P(EveryCloudEngine, RefusesAReplyPastItsBoundAtOnce) {
  answer(WireReply{.body = std::string(17 << 20, ' ')});
  EXPECT_THAT(error_text(transcribe()), HasSubstr("returned a response larger than"));
}

TEST_P(EveryCloudEngine, SendsNothingThatCannotWork) {
  hooks->key = "a\r\nX-Evil: b";
  EXPECT_EQ(error_text(transcribe()), "provider configuration error: API key contains invalid characters");
  hooks->key = "  ";
  EXPECT_EQ(transcribe().error().message, "credential for STT provider 'mine' is empty");
  hooks->key.reset();
  EXPECT_EQ(error_text(transcribe()), "storage error: no such key");
  hooks->key = "s3cr3t";
  input.samples = {};
  EXPECT_EQ(transcribe().error().message, "cannot transcribe empty audio buffer");
  config.endpoint = must(tq_base::Url::parse("http://speech.invalid/v1"));
  EXPECT_EQ(transcribe().error().message, "remote cloud STT endpoints must use HTTPS");
  config.model_name = " ";
  EXPECT_EQ(transcribe().error().message, "BYOK STT provider 'mine' requires a non-empty model_name");
  EXPECT_TRUE(server.requests().empty());
}

using WhisperService = CloudFixture;

TEST_F(WhisperService, TakesAReplyAsLongAsATranscriptOfItsAudioCanBe) {
  const auto reply_of = [](std::size_t bytes) {
    return WireReply{.body = std::format(R"({{"text": "{}"}})", std::string(bytes, 'a'))};
  };
  answer(reply_of(60 << 10));
  EXPECT_EQ(must(transcribe_with<OpenAiWhisperStt>()).text.size(), 60u << 10);
  answer(reply_of(80 << 10));
  EXPECT_THAT(error_text(transcribe_with<OpenAiWhisperStt>()),
              HasSubstr("STT provider 'mine' returned a response larger than 69632 bytes"));
}

TEST_F(WhisperService, UploadsAFormWithABearerKey) {
  answer({.body = R"({"text": " Hallo. ", "duration": 1})"});
  config.endpoint = server.url("/openai/v1");
  config.model_name = "whisper-large-v3";
  input.language = " de ";
  input.prompt = " Quelvo, Tarnwick\n";
  const auto result = must(transcribe_with<GroqWhisperStt>());
  EXPECT_EQ(result.text, "Hallo.");
  EXPECT_EQ(result.detected_language, "de");

  auto request = last_request();
  EXPECT_EQ(request.method + " " + request.target, "POST /openai/v1/audio/transcriptions");
  EXPECT_THAT(request.headers["content-type"],
              testing::MatchesRegex("multipart/form-data; boundary=TarnwickBoundary[0-9a-f]{16}"));
  EXPECT_EQ(request.header("authorization"), "Bearer s3cr3t");
  EXPECT_EQ(request.header("user-agent"), "Tarnwick/0.1");
  EXPECT_EQ(request.header("x-zero-data-retention"), "true");
  EXPECT_EQ(request.header("x-no-train"), "true");
  EXPECT_EQ(request.form["model"].content, "whisper-large-v3");
  EXPECT_EQ(request.form["response_format"].content, "verbose_json");
  EXPECT_EQ(request.form["temperature"].content, "0");
  EXPECT_EQ(request.form["language"].content, "de");
  EXPECT_EQ(request.form["prompt"].content, "Quelvo, Tarnwick");
  EXPECT_EQ(request.form["file"].content, wav());
}

TEST_F(WhisperService, AsksEachOpenAiModelForAReplyThatItWrites) {
  answer([](const tq_test::WireRequest& request) {
    return tq_test::openai::refusal_of_transcription(request).value_or(
        tq_test::openai::transcription(request, " Send the report. "));
  });
  input.prompt = "Quelvo";
  const std::tuple<std::string, std::string, bool> rows[] = {
      {"whisper-1", "verbose_json", true},
      {"gpt-4o-transcribe", "json", true},
      {"gpt-4o-mini-transcribe", "json", true},
      {"gpt-4o-transcribe-diarize", "json", false},
  };
  for (const auto& [model, format, sends_prompt] : rows) {
    config.model_name = model;
    EXPECT_EQ(must(transcribe_with<OpenAiWhisperStt>()).text, "Send the report.") << model;
    EXPECT_EQ(last_request().form["response_format"].content, format) << model;
    EXPECT_EQ(last_request().form.contains("prompt"), sends_prompt) << model;
  }
  EXPECT_EQ(last_request().form["chunking_strategy"].content, "auto");
}

TEST_F(WhisperService, LeavesOutWhatWasNotAskedFor) {
  answer({.body = R"({"text": "", "language": "german"})"});
  config.zero_data_retention = false;
  input.language = "Auto";
  input.prompt = " ";
  EXPECT_EQ(must(transcribe_with<OpenAiWhisperStt>()).detected_language, "german");
  EXPECT_FALSE(last_request().form.contains("language"));
  EXPECT_FALSE(last_request().form.contains("prompt"));
  EXPECT_FALSE(last_request().header("x-no-train"));

  hooks->key = "s3cr3t\n";
  EXPECT_EQ(transcribe_with<OpenAiWhisperStt>().error().message, "API key contains invalid characters");
}

using Deepgram = CloudFixture;

TEST_F(Deepgram, PostsTheWavWithItsOptionsInTheQuery) {
  answer({.body = R"({"results": {"channels": []}})"});
  config.model_name = "nova-2-general";
  input.language = " fr";
  input.prompt = "a&b, ;\n c d";
  must(transcribe_with<DeepgramStt>());

  const auto request = last_request();
  EXPECT_EQ(
      request.method + " " + request.target,
      "POST /v1/listen?model=nova-2-general&smart_format=true&punctuate=true&language=fr&keywords=a%26b&keywords=c+d");
  EXPECT_EQ(request.header("authorization"), "Token s3cr3t");
  EXPECT_EQ(request.header("content-type"), "audio/wav");
  EXPECT_EQ(request.header("x-zero-data-retention"), "true");
  EXPECT_FALSE(request.header("x-no-train"));
  EXPECT_EQ(request.body, wav());

  config.model_name = "nova-3";
  input = {samples, "auto", "term"};
  must(transcribe_with<DeepgramStt>());
  EXPECT_THAT(last_request().target, testing::EndsWith("&punctuate=true&detect_language=true&keyterm=term"));
}

TEST_F(Deepgram, ReadsTheFirstAlternativeOfTheFirstChannel) {
  const struct {
    std::string channels, text;
    std::optional<std::string> language;
    std::optional<float> confidence;
  } cases[] = {
      {"", "", "auto"},
      {R"({"alternatives": []})", ""},
      {R"({"alternatives": [{"transcript": "a"}, {"transcript": "b"}]})", "a", "auto"},
      {R"({"alternatives": [{"transcript": " Oui ", "confidence": 0.92}], "detected_language": "fr"})", "Oui", "fr",
       0.92f},
  };
  input.language = "auto";
  for (const auto& [channels, text, language, confidence] : cases) {
    answer({.body = R"({"results": {"channels": [)" + channels + "]}}"});
    const auto result = must(transcribe_with<DeepgramStt>());
    EXPECT_EQ(std::tie(result.text, result.detected_language, result.confidence), std::tie(text, language, confidence));
  }
}

}  // namespace
