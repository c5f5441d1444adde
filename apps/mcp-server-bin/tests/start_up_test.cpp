#include <gmock/gmock.h>

#include "peer.hpp"
#include "tq_base/strings.hpp"
#include "tq_security/db_key.hpp"
#include "tq_security/os_key_store.hpp"
#include "tq_security/sealed_vault.hpp"
#include "tq_storage/db.hpp"

namespace tarnwick_mcp {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;
using tq_base::ChildProcess;

struct StartUp : testing::Test {
  /// A client that shakes hands, lists the snippets and leaves.
  tq_base::RunOutput run(std::vector<std::string> arguments, std::optional<std::string> key = std::nullopt) {
    tq_base::Command command = server_command(std::move(arguments));
    command.working_directory = dir.path();
    command.environment["TARNWICK_DB_KEY"] = std::move(key);
    const std::string input = initialize_request() + '\n' + request("resources/read", R"({"uri":"tq://snippets"})");
    return must(tq_base::run_process(command, {.input = input}));
  }

  void expect_served(const tq_base::RunOutput& ran) {
    EXPECT_EQ(ran.status.code, 0);
    EXPECT_EQ(ran.errors, "");
    EXPECT_THAT(ran.output, HasSubstr(R"("text":"[]")"));
  }

  std::string report_of(const tq_base::RunOutput& ran) {
    EXPECT_EQ(ran.status.code, 1);
    EXPECT_EQ(ran.output, "");
    return ran.errors;
  }

  std::vector<std::string> files() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    return names;
  }

  const tq_test::TempDir dir;
};

TEST_F(StartUp, ReportsABadCommandLineTwice) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-hV", "--help"}, "unknown argument '-hV'. Run with --help for usage."},
      {{"--allow-writes", "--read-only"}, "--read-only and --allow-writes cannot be used together"},
      {{"--db-path"}, "--db-path requires a filesystem path argument"},
      {{"--db-path", "--help"}, "--db-path expects a path, got flag '--help'"},
      {{"--db-path="}, "--db-path= must not be empty"},
      {{"--db-path", "a\xff"}, "argument 'a\uFFFD' is not valid UTF-8"},
  };
  for (const auto& [arguments, message] : cases) {
    EXPECT_EQ(report_of(run(arguments)), std::format("error: {0}\nError: {0}\n", message));
  }
}

TEST_F(StartUp, PrintsHelpOrTheVersionWhateverFollows) {
  const auto help = run({"--read-only", "--allow-writes", "--help", "nonsense"});
  EXPECT_EQ(help.status.code, 0);
  EXPECT_THAT(help.output, StartsWith("tarnwick-mcp — Tarnwick standalone MCP stdio server\n\nUSAGE:\n"));
  EXPECT_EQ(run({"-V", "nonsense"}).output, "tarnwick-mcp 0.1.5\n");
}

TEST_F(StartUp, LogsToStandardErrorOnlyAndOnlyErrorsUnlessTheFilterAsksForMore) {
  const auto logged = [&](std::optional<std::string> filter) {
    tq_base::Command command = server_command({"--allow-writes"});
    command.environment["SPDLOG_LEVEL"] = filter;
    const auto ran = must(tq_base::run_process(command, {.input = initialize_request()}));
    EXPECT_EQ(ran.status.code, 0);
    EXPECT_THAT(tq_base::split_lines(ran.output), ElementsAre(StartsWith(R"({"id":1,"jsonrpc":"2.0","result":)")))
        << filter.value_or("unset");
    return ran.errors;
  };
  for (const std::optional<std::string>& filter :
       std::vector<std::optional<std::string>>{std::nullopt, "", "nonsense", "tarnwick_mcp=loud"}) {
    EXPECT_EQ(logged(filter), "") << filter.value_or("unset");
  }
  for (const std::string filter : {"info", "tarnwick_mcp=info", "nonsense,tarnwick_mcp=debug"}) {
    EXPECT_THAT(logged(filter), testing::ContainsRegex(" info tarnwick_mcp: Starting Tarnwick MCP stdio server "
                                                       "db_path=\"\" read_only=false\n$"))
        << filter;
  }
}

TEST_F(StartUp, InputThatEndsBeforeTheHandshakeIsAnError) {
  EXPECT_THAT(report_of(must(tq_base::run_process(server_command()))),
              StartsWith("Error: Tarnwick MCP stdio server exited with error\n\nCaused by:\n"
                         "    MCP transport error: failed to start MCP stdio server: "));
}

TEST_F(StartUp, NeverCreatesADatabaseOrAKey) {
  expect_served(run({}, "unused"));
  for (const std::string path : {"-new/quelvo.db", "."}) {
    EXPECT_EQ(report_of(run({"--db-path", "", "--db-path=" + path}, "key")),
              "Error: no Quelvo database at " + path +
                  "; the helper does not create one. Open Quelvo first, or check --db-path\n");
  }
  dir.write("file:quelvo.db", "");
  EXPECT_EQ(report_of(run({"--db-path", "file:quelvo.db"}, "")),
            "Error: no database key was found; open Quelvo once so it can create one, or set TARNWICK_DB_KEY\n");
  expect_served(run({"--db-path", "file:quelvo.db"}, "key"));
  EXPECT_THAT(files(), ElementsAre("file:quelvo.db"));
}

TEST_F(StartUp, TakesTheKeyFromTheVariableBeforeTheVault) {
  must(tq_storage::StoragePool::open(dir / "quelvo.db", tq_types::EphemeralSecret("right"), 1));
  must(must(tq_security::LocalSealedVault::open(dir / tq_security::kVaultFileName))
           ->set_secret(tq_security::kDbKeyAccount, "right"));
  const std::vector<std::string> arguments{"--db-path", "quelvo.db"};
  expect_served(run(arguments));
  expect_served(run(arguments, ""));
  // A key that is not UTF-8 is as good as none.
  expect_served(run(arguments, "right\xff"));
  EXPECT_THAT(report_of(run(arguments, " right")),
              HasSubstr("Error: failed to open SQLCipher DB at quelvo.db\n\nCaused by:\n"
                        "    storage error: failed to unlock SQLCipher database (wrong key or corrupt file): "));
}

TEST_F(StartUp, AsksTheKeyringWhenTheVaultIsDamaged) {
  const std::string address = "unix:path=" + (dir / "bus").string();
  const tq_test::ScopedVariable bus_address("DBUS_SESSION_BUS_ADDRESS", address);
  const auto config = dir.write("bus.conf", "<busconfig><listen>" + address + R"(</listen><policy context="default">
      <allow own="*"/><allow send_destination="*"/><allow receive_sender="*"/></policy></busconfig>)");
  const auto bus = must(ChildProcess::spawn({"dbus-daemon", {"--nofork", "--print-address", "--config-file", config}}));
  char listening = 0;
  must(bus->read_output({&listening, 1}));
  const auto keyring =
      must(ChildProcess::spawn({"gnome-keyring-daemon", {"--foreground", "--unlock", "--components=secrets"}}));
  must(keyring->write_input("password"));
  keyring->close_input();
  tq_security::OsKeyStore keys;
  ASSERT_TRUE(tq_test::eventually([&] { return keys.set_secret(tq_security::kDbKeyAccount, " right").has_value(); }));

  must(tq_storage::StoragePool::open(dir / "quelvo.db", tq_types::EphemeralSecret(" right"), 1));
  dir.write(tq_security::kVaultFileName, "damaged");
  expect_served(run({"--db-path", "quelvo.db"}));
  must(keys.set_secret(tq_security::kDbKeyAccount, " "));
  EXPECT_THAT(report_of(run({"--db-path", "quelvo.db"})), StartsWith("Error: no database key was found"));
}

// The user's assistant starts it outside the build root, where /usr is another system's.
TEST(Program, LoadsOnlyTheBuildRootsLibrariesAndNoToolkitOrAudio) {
  tq_base::Command command = server_command();
  command.environment["LD_TRACE_LOADED_OBJECTS"] = "1";
  const std::string loaded = must(tq_base::run_process(command)).output;
  EXPECT_THAT(loaded, HasSubstr(TQ_ROOT "/usr/lib"));
  EXPECT_THAT(loaded, testing::Not(testing::ContainsRegex("lib(gtk|webkit|X11|pulse|whisper|ggml|pocketsphinx)")));
  for (const std::string_view line : tq_base::split_lines(loaded)) {
    EXPECT_TRUE(line.contains(TQ_ROOT "/") || !line.contains('/')) << line;
  }
}

}  // namespace
}  // namespace tarnwick_mcp
