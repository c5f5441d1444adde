#include <gmock/gmock.h>
#include <sys/resource.h>

#include <csignal>
#include <format>

#include "tq_base/process.hpp"
#include "tq_stt/local.hpp"
#include "tq_test/check.hpp"
#include "tq_test/loopback_server.hpp"
#include "tq_test/sandbox.hpp"
#include "tq_test/whisper_model.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace tq_stt::local;
using testing::HasSubstr;
using testing::MatchesRegex;
using tq_test::error_text;
using tq_test::must;
using tq_types::LocalServerKind;
using tq_types::ProviderConfig;
using Outcome = tq_types::TqResult<tq_types::SttTranscriptionResult>;

struct WhisperProgram : testing::Test {
  std::string write_model() const { return folder.write("model.bin", tq_test::reciting_whisper_model("Guten Tag.")); }

  tq_test::TempDir folder;
  std::vector<float> samples = std::vector(32'000, 0.1f);
  tq_types::SttAudioInput input{samples};
  std::stop_source stop;
};

struct WhisperCli : WhisperProgram {
  Outcome transcribe() const {
    TQ_TRY(const auto engine, LocalCliWhisperProvider::create(config));
    auto outcome = engine.transcribe(input, stop.get_token());
    EXPECT_TRUE(fs::is_empty(scratch.path())) << "the speech was left behind";
    return outcome;
  }

  /// Without a model, the script finds the speech at $2.
  Outcome transcribe_by(std::string_view script) {
    config.binary_path = folder.write_script("program", script);
    return transcribe();
  }

  tq_test::TempDir scratch;
  tq_test::ScopedVariable temporary_folder{"TMPDIR", scratch.path()};
  LocalCliWhisperConfig config{.binary_path = "whisper-cli", .timeout = 250s};
};

TEST_F(WhisperCli, TheRealProgramDetectsTheLanguageUnlessOneIsNamed) {
  config.model_path = write_model();
  config.extra_args = {"-t", "1"};
  const auto detected = must(transcribe());
  EXPECT_EQ(detected.text, "Guten Tag.");
  EXPECT_EQ(detected.detected_language, "de");

  input = {samples, " fr ", "--help"};
  EXPECT_EQ(must(transcribe()).detected_language, "fr");

  config.model_path = folder.write("foreign.bin", "not a model");
  EXPECT_THAT(error_text(transcribe()), HasSubstr("whisper-cli exited with status Some(3): "));
}

TEST_F(WhisperCli, GetsItsArgumentsInOrderAndItsSpeechInAPrivateFolder) {
  config.extra_args = {"-l", "a b"};
  input = {samples, "Auto", " $(terms) "};
  EXPECT_THAT(must(transcribe_by(R"sh(printf '%s|' "$@"; stat -c %a "$(dirname "$2")")sh")).text,
              MatchesRegex(R"(-f\|.*/tq_whisper_.{6}/tq_whisper_[0-9]+_[0-9]+\.wav\|-oj\|--no-prints\|-l\|auto\|)"
                           R"(--prompt\|\$\(terms\)\|-l\|a b\|700)"));
}

TEST_F(WhisperCli, ReadsItsFileOrElseWhatItPrints) {
  const struct {
    const char *script, *text, *language;
  } cases[] = {
      {R"(echo '{"transcription": [{"text": " a"}, {"text": " "}, {"text": " b"}]}' > "$2.json"; echo no)", "a b",
       " fr"},
      {R"(echo '{"text": " a ", "transcription": [{"text": "b"}], "result": {"language": "it"}}' > "$2.json")", "a",
       "it"},
      {R"(echo '{"transcription": [{}]}' > "$2.json"; echo '{"text": "printed"}')", "printed", " fr"},
      {R"(printf ' plain \377\n')", "plain \uFFFD", " fr"},
      {R"(printf '{"text": "caf\351"}' > "$2.json"; echo '[00:00:00.000 --> 00:00:01.000]  printed')", "caf\uFFFD",
       " fr"},
      {R"(printf '\n[00:00:00.000 --> 00:00:01.500]   one\n[00:00:01.500 --> 00:00:02.000]  two [laughs]\n')",
       "one two [laughs]", " fr"},
  };
  input.language = " fr";
  for (const auto& [script, text, language] : cases) {
    const auto result = must(transcribe_by(script));
    EXPECT_EQ(result.text, text);
    EXPECT_EQ(result.detected_language, language);
  }
}

TEST_F(WhisperCli, ExplainsEachWayOfFailing) {
  EXPECT_EQ(transcribe_by("echo").error().message, "whisper-cli produced empty output");
  EXPECT_EQ(transcribe_by("echo ' why ' >&2; exit 2").error().message, "whisper-cli exited with status Some(2): why");
  EXPECT_EQ(transcribe_by("kill -9 $$").error().message, "whisper-cli exited with status None: ");
  config.timeout = 100ms;
  EXPECT_EQ(transcribe_by("sleep 1000").error().message, "whisper-cli timed out after 100ms");
  config.timeout = std::chrono::milliseconds::max();
  stop.request_stop();
  EXPECT_EQ(transcribe().error().message, "whisper-cli was cancelled");
  config.binary_path = folder / "missing";
  EXPECT_EQ(transcribe().error().message, "failed to spawn whisper-cli: No such file or directory");
  config.binary_path = "";
  EXPECT_EQ(error_text(transcribe()), "provider configuration error: whisper-cli binary_path must not be empty");
}

TEST_F(WhisperCli, AFailedWriteLeavesNothing) {
  rlimit usual{};
  ::getrlimit(RLIMIT_FSIZE, &usual);
  const rlimit small{1000, usual.rlim_max};
  std::signal(SIGXFSZ, SIG_IGN);
  ::setrlimit(RLIMIT_FSIZE, &small);
  const auto outcome = transcribe();
  ::setrlimit(RLIMIT_FSIZE, &usual);
  EXPECT_EQ(error_text(outcome), "transcription error: failed writing temp WAV: File too large");
}

struct WhisperServer : WhisperProgram {
  Outcome transcribe(LocalServerKind kind, const tq_base::Url& endpoint, bool hollin_mode = true) const {
    const ProviderConfig provider{.id = "mine", .backend = ProviderConfig::LocalServer{kind, endpoint, "large"}};
    TQ_TRY(const auto config, LocalHttpWhisperConfig::from_provider_config(provider, hollin_mode));
    TQ_TRY(const auto engine, LocalHttpWhisperProvider::create(config));
    return engine.transcribe(input, {});
  }
};

/// The program does not tell which port it was given.
tq_base::Url address_of(const tq_base::ChildProcess& server) {
  const std::string script = std::format("ss -Hltnp | awk '/pid={},/ {{ printf $4 }}'", server.pid());
  std::string address;
  EXPECT_TRUE(tq_test::eventually([&] {
    address = must(tq_base::run_process({"sh", {"-c", script}})).output;
    return !address.empty();
  }));
  return must(tq_base::Url::parse("http://" + address));
}

TEST_F(WhisperServer, TheRealServerUnderstandsTheUpload) {
  const auto server = must(tq_base::ChildProcess::spawn({.program = "whisper-server",
                                                         .arguments = {"-m", write_model(), "-t", "1", "--port", "0"},
                                                         .output = tq_base::Redirect::Discard}));
  const auto result = must(transcribe(LocalServerKind::LmStudio, address_of(*server)));
  EXPECT_EQ(result.text, "Guten Tag.");
  EXPECT_EQ(result.detected_language, std::nullopt);

  server->kill();
  std::string log(64 * 1024, '\0');
  log.resize(must(server->read_errors(log)));
  EXPECT_THAT(log, HasSubstr("auto-detected language: de"));
}

TEST_F(WhisperServer, EachKindGetsItsOwnPathAndFields) {
  const tq_test::LoopbackServer server({.body = R"({"text": " Hello "})"});
  input.language = " ";
  EXPECT_EQ(must(transcribe(LocalServerKind::Ollama, server.url())).text, "Hello");
  must(transcribe(LocalServerKind::OpenAiCompatible, server.url("/v1")));

  auto own = server.requests().at(0), compatible = server.requests().at(1);
  EXPECT_EQ(own.target, "/inference");
  EXPECT_EQ(own.form["response_format"].content, "json");
  EXPECT_EQ(own.form["language"].content, "auto");
  EXPECT_FALSE(own.form.contains("model"));

  EXPECT_EQ(compatible.target, "/v1/audio/transcriptions");
  EXPECT_EQ(compatible.form["response_format"].content, "verbose_json");
  EXPECT_EQ(compatible.form["model"].content, "large");
  EXPECT_FALSE(compatible.form.contains("language"));
  EXPECT_FALSE(compatible.header("authorization"));
  EXPECT_FALSE(compatible.header("x-zero-data-retention"));
}

TEST_F(WhisperServer, MustBeAServerAndInHollinModeOnThisMachine) {
  const auto remote = must(tq_base::Url::parse("http://speech.invalid"));
  input.samples = {};
  EXPECT_EQ(transcribe(LocalServerKind::Ollama, remote, true).error().kind, tq_types::TqError::AirGappedViolation);
  EXPECT_EQ(transcribe(LocalServerKind::Ollama, remote, false).error().message, "cannot transcribe empty audio buffer");
  EXPECT_EQ(error_text(LocalHttpWhisperConfig::from_provider_config({.id = "tool"}, false)),
            "provider configuration error: expected LocalServer provider config, got 'tool'");
}

}  // namespace
