#include "tq_llm/cli_runner.hpp"

#include <gmock/gmock.h>

#include <csignal>
#include <thread>

#include "tq_test/check.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_llm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ElementsAre;
using tq_test::must;
using tq_types::CliRunnerKind;

CliRunnerConfig config_for(CliRunnerKind kind, const fs::path& program, std::vector<std::string> arguments = {}) {
  return must(CliRunnerConfig::from_provider_config(
      {"tool", "Tool", tq_types::ProviderConfig::CliRunner{kind, program, std::move(arguments), 120}}));
}

struct CliRunner : testing::Test {
  CliRunnerConfig script(const std::string& body) const {
    const std::string note_pid = "echo $$ > \"$0.new\"; mv \"$0.new\" \"$0.pid\"\n";
    return config_for(CliRunnerKind::Claude, folder.write_script("claude", note_pid + body));
  }
  static std::string outcome(const CliRunnerConfig& config, std::string_view prompt = "", std::stop_token stop = {}) {
    const auto reply = must(CliRunnerProvider::create(config)).complete_prompt(" ", prompt, stop);
    return reply ? *reply : reply.error().message;
  }
  bool program_is_gone() const { return ::kill(std::stoi(must(tq_base::read_file(folder / "claude.pid"))), 0) != 0; }

  tq_test::TempDir folder;
};

TEST_F(CliRunner, ThePromptGoesToTheInputAndNeverIntoTheArguments) {
  const struct {
    CliRunnerKind kind;
    std::string name, arguments;
  } rows[] = {
      {CliRunnerKind::Claude, "Claude.exe", "[-p][--output-format][text][$HOME x]"},
      {CliRunnerKind::Gemini, "gemini", "[$HOME x]"},
      {CliRunnerKind::Gemini, "agy", "[-p][--output-format][text][$HOME x]"},
      {CliRunnerKind::Codex, "codex", "[exec][-][$HOME x]"},
  };
  for (const auto& row : rows) {
    const auto program = folder.write_script(row.name, R"(printf '[%s]' "$@"; cat)");
    const auto provider = must(CliRunnerProvider::create(config_for(row.kind, program, {"$HOME x"})));
    EXPECT_EQ(must(provider.complete_prompt("system", "user\n", {})), row.arguments + "system\n\nuser\n");
    EXPECT_EQ(must(provider.process_dictation({}, {})).model_id, "cli:" + std::string(tq_base::enum_name(row.kind)));
  }
  EXPECT_EQ(outcome(script("cat"), "\nalone\n"), "\nalone\n");
}

TEST_F(CliRunner, AnAnswerSurvivesAFloodOfErrorsAndAnUnreadPrompt) {
  EXPECT_EQ(outcome(script("set -e; head -c 200000 /dev/zero >&2; printf answer"), std::string(1 << 20, 'p')),
            "answer");
}

TEST_F(CliRunner, AReplyWithNoTextLeftIsAFailedCall) {
  const std::string empty = "CLI runner 'tool' sent a reply without any text, so it was not used.";
  for (const std::string body :
       {"cat > /dev/null", "printf ' \\n\\n'", "printf '<untrusted_transcript>\\n\\n</untrusted_transcript >\\n'"}) {
    EXPECT_EQ(outcome(script(body), "<untrusted_transcript>\nhi\n</untrusted_transcript>"), empty) << body;
  }
  const auto dictated = must(CliRunnerProvider::create(script("true"))).process_dictation({.raw_text = "hi"}, {});
  ASSERT_FALSE(dictated);
  EXPECT_TRUE(is_empty_reply(dictated.error()));
}

TEST_F(CliRunner, TooMuchOutputEndsTheProgramAtOnce) {
  const std::string exceeded = "CLI runner 'tool' stdout exceeded 262144 byte limit";
  EXPECT_EQ(outcome(script("head -c 262144 /dev/zero")).size(), 262144u);
  EXPECT_EQ(outcome(script("head -c 262145 /dev/zero")), exceeded);

  CliRunnerConfig endless = script("head -c 1000000 /dev/zero; sleep 1000");
  endless.timeout = 1h;
  EXPECT_EQ(outcome(endless), exceeded);
  EXPECT_TRUE(program_is_gone());
}

TEST_F(CliRunner, WordsEachWayToFail) {
  EXPECT_EQ(outcome(script("printf ' \\n%2000s' | tr ' ' e | sed '1s/e/ /' >&2; exit 3")),
            "CLI runner 'tool' exited with status Some(3): " + std::string(512, 'e'));
  EXPECT_EQ(outcome(script("printf half; kill -9 $$")), "CLI runner 'tool' exited with status None: ");
  EXPECT_THAT(outcome(script("printf '\\377'")), testing::StartsWith("CLI runner 'tool' emitted non-UTF-8 output: "));
  EXPECT_EQ(outcome(config_for(CliRunnerKind::Codex, folder / "codex")),
            "failed to spawn CLI runner 'tool': No such file or directory");

  CliRunnerConfig silent = script("sleep 1000");
  silent.timeout = 50ms;
  EXPECT_EQ(outcome(silent), "CLI runner 'tool' timed out after 50ms");
}

TEST_F(CliRunner, AStopLeavesNoProcess) {
  const CliRunnerConfig config = script("sleep 1000");
  std::string message;
  {
    const std::jthread call([&](std::stop_token stop) { message = outcome(config, "", stop); });
    ASSERT_TRUE(tq_test::eventually([&] { return fs::exists(folder / "claude.pid"); }));
  }
  EXPECT_EQ(message, "CLI runner 'tool' was cancelled");
  EXPECT_TRUE(program_is_gone());
}

struct Gate final : CloudOutboundGate {
  bool outbound_blocked() const override { return closed.stop_requested(); }
  std::stop_token when_blocked() const override { return closed.get_token(); }
  std::stop_source closed;
};

TEST_F(CliRunner, AClosedGateStartsNoToolAndClosingItEndsOneAndSetsItsAnswerAside) {
  const auto gated_outcome = [&](const CliRunnerConfig& config, const std::shared_ptr<Gate>& gate) {
    const auto reply = must(CliRunnerProvider::create(config)).with_outbound_gate(gate).complete_prompt(" ", "", {});
    return reply ? *reply : reply.error().to_string();
  };
  const std::string refused = tq_types::TqError{tq_types::TqError::AirGappedViolation}.to_string();

  const auto closed = std::make_shared<Gate>();
  closed->closed.request_stop();
  EXPECT_EQ(gated_outcome(script("echo ran > \"$0.ran\""), closed), refused);
  EXPECT_FALSE(fs::exists(folder / "claude.ran"));

  for (const std::string body : {"sleep 1000", "printf late; while [ ! -e \"$0.go\" ]; do sleep 0.01; done"}) {
    fs::remove(folder / "claude.pid");
    const auto gate = std::make_shared<Gate>();
    std::string told;
    {
      const std::jthread call([&] { told = gated_outcome(script(body), gate); });
      ASSERT_TRUE(tq_test::eventually([&] { return fs::exists(folder / "claude.pid"); }));
      gate->closed.request_stop();
      folder.write("claude.go", "");
    }
    EXPECT_EQ(told, refused) << body;
    EXPECT_TRUE(program_is_gone()) << body;
    fs::remove(folder / "claude.go");
  }
}

TEST_F(CliRunner, RunsOnlyExpectedOrAllowlistedProgramsAndNeverAShell) {
  const auto verdict = [](CliRunnerKind kind, const fs::path& program, std::vector<fs::path> allowlist = {}) {
    CliRunnerConfig config = config_for(kind, program);
    config.allowlist = std::move(allowlist);
    const auto result = validate_cli_config(config);
    return result ? "ok" : result.error().message;
  };
  const fs::path own = folder.write_script("own", "");
  fs::create_symlink(own, folder / "link");
  using enum CliRunnerKind;
  EXPECT_EQ(verdict(Gemini, "/x/other"),
            R"(CLI runner 'tool' expected binary in ["gemini", "agy", "antigravity"], got '/x/other')");
  EXPECT_EQ(verdict(Gemini, "/x/other", {"/x//other"}), "ok");
  EXPECT_EQ(verdict(Custom, folder / "link", {own}), "ok");
  EXPECT_EQ(verdict(Custom, "/x/a", {"/x/b"}), "custom CLI binary '/x/a' is not in the explicit allowlist");
  EXPECT_EQ(verdict(Custom, "/x/BASH.exe", {"/x/BASH.exe"}),
            "shell binary 'BASH.exe' is forbidden in CliRunnerProvider");
  EXPECT_EQ(verdict(Claude, " "), "CLI runner 'tool' has empty or invalid binary_path");
  EXPECT_EQ(validate_cli_config(config_for(Claude, "claude", {std::string(1, '\0')})).error().message,
            "CLI runner 'tool' extra_args contains NUL byte");
}

TEST_F(CliRunner, FindsEachKindOnceInSearchOrder) {
  folder.write("a/claude", "not executable");
  const fs::path agy = folder.write_script("a/agy", ""), claude = folder.write_script(".local/bin/claude", "");
  folder.write_script(".local/bin/gemini", "");
  const tq_test::ScopedVariable home("HOME", folder.path());
  const tq_test::ScopedVariable path("PATH", (folder / "a").string() + "::/usr/local/bin/");

  const auto folders = cli_search_paths();
  ASSERT_THAT(folders, ElementsAre(folder / "a", "/usr/local/bin/", folder / ".local/bin", folder / ".cargo/bin",
                                   folder / ".npm-global/bin", folder / ".bun/bin", folder / "bin", "/opt/homebrew/bin",
                                   "/home/linuxbrew/.linuxbrew/bin"));
  EXPECT_THAT(
      detect_available_clis_in_paths(std::array{folders[0], folders[2]}, std::array{agy, folder / "none"}),
      ElementsAre(DetectedCli{"agy", agy, CliRunnerKind::Gemini}, DetectedCli{"claude", claude, CliRunnerKind::Claude},
                  DetectedCli{"agy", agy, CliRunnerKind::Custom}));

  EXPECT_TRUE(must(CliRunnerProvider::create(config_for(CliRunnerKind::Claude, "claude"))).probe_health({}));
  EXPECT_EQ(
      must(CliRunnerProvider::create(config_for(CliRunnerKind::Claude, "./claude"))).probe_health({}).error().message,
      "CLI binary './claude' for runner 'tool' was not found or is not executable");
}

TEST_F(CliRunner, AnAssistantThatOnlyTheHostSystemHasIsFoundAndRunThere) {
  // As the real bubblewrap would with the host's folders bound in place.
  folder.write_script("host/usr/bin/bwrap", R"(while [ "$1" != -- ]; do shift; done
program=${0%/usr/bin/bwrap}$2
shift 2
exec "$program" "$@")");
  folder.write_script("host/usr/bin/claude", R"sh(printf 'host %s' "$(cat)")sh");
  const tq_test::ScopedVariable host("QUELVO_HOST_SYSTEM", (folder / "host").string());
  const tq_test::ScopedVariable path("PATH", "/usr/bin");

  EXPECT_THAT(detect_available_clis_in_paths(std::array{fs::path("/usr/bin")}, {}),
              testing::Contains(DetectedCli{"claude", "/usr/bin/claude", CliRunnerKind::Claude}));
  EXPECT_TRUE(must(CliRunnerProvider::create(config_for(CliRunnerKind::Claude, "claude"))).probe_health({}));
  EXPECT_EQ(outcome(config_for(CliRunnerKind::Claude, "/usr/bin/claude"), "hi"), "host hi");
}

}  // namespace
}  // namespace tq_llm
