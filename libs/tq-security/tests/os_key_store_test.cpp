#include "tq_security/os_key_store.hpp"

#include <gmock/gmock.h>

#include <csignal>

#include "key_store_contract.hpp"
#include "tq_base/process.hpp"
#include "tq_test/log_capture.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_security {
namespace {

using namespace std::chrono_literals;
using tq_base::ChildProcess;
using tq_base::Redirect;
using tq_test::must;

/// A private bus that starts no service by itself.
class Keyring : public testing::Test {
 protected:
  Keyring() {
    const auto config = folder.write("bus.conf", "<busconfig><listen>" + address + R"(</listen>
        <policy context="default"><allow own="*"/><allow send_destination="*"/><allow receive_sender="*"/></policy>
        </busconfig>)");
    bus = must(ChildProcess::spawn({"dbus-daemon", {"--nofork", "--config-file=" + config.string()}}));
    await([&] { return call("org.freedesktop.DBus", {"/", "org.freedesktop.DBus.Peer.Ping"}); });
  }

  static void await(const std::function<bool()>& condition) {
    if (!tq_test::eventually(condition)) tq_test::abandon("a daemon did not start");
  }

  static bool call(const std::string& destination, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--session", "--print-reply", "--dest=" + destination});
    return must(tq_base::run_process({"dbus-send", arguments})).status.success();
  }

  void start_service() {
    service = must(ChildProcess::spawn({.program = "gnome-keyring-daemon",
                                        .arguments = {"--foreground", "--unlock", "--components=secrets"},
                                        .environment = {{"HOME", folder.path()}},
                                        .errors = Redirect::Discard}));
    must(service->write_input("password"));
    service->close_input();
    await([] {
      return call("org.freedesktop.secrets",
                  {kLogin, "org.freedesktop.DBus.Properties.GetAll", "string:org.freedesktop.Secret.Collection"});
    });
  }

  static inline const std::string kLogin = "/org/freedesktop/secrets/collection/login";
  tq_test::TempDir folder;
  std::string address = "unix:path=" + (folder / "bus").string();
  tq_test::ScopedVariable bus_address{"DBUS_SESSION_BUS_ADDRESS", address};
  std::unique_ptr<ChildProcess> bus, service;
  OsKeyStore store{1min};
};

TEST_F(Keyring, KeepsTheContractAndLogsNoSecret) {
  start_service();
  const tq_test::LogCapture log;
  expect_key_store_contract(store, "keychain");
  EXPECT_THAT(log.text(), testing::HasSubstr("stored keychain credential"));
  EXPECT_THAT(log.text(), testing::Not(testing::HasSubstr("first")));
  EXPECT_THAT(shown(store.get_secret(std::string_view("a\0b", 3))), testing::StartsWith("keychain entry error: "));
}

TEST_F(Keyring, LockedIsAnErrorAndNotAbsence) {
  start_service();
  must(store.set_secret("a", "secret"));
  ASSERT_TRUE(call("org.freedesktop.secrets",
                   {"/org/freedesktop/secrets", "org.freedesktop.Secret.Service.Lock", "array:objpath:" + kLogin}));
  EXPECT_EQ(shown(store.get_secret("a")), "failed to read keychain entry: the keyring is locked");
  EXPECT_EQ(store.set_secret("a", "b").error().message, "failed to write keychain entry: the keyring is locked");
  EXPECT_EQ(store.delete_secret("a").error().message, "failed to delete keychain entry: the keyring is locked");
}

TEST_F(Keyring, AFrozenServiceIsAnErrorAfterTheTimeLimit) {
  start_service();
  must(store.set_secret("a", "secret"));
  service->send_signal(SIGSTOP);
  EXPECT_EQ(shown(OsKeyStore(200ms).get_secret("a")),
            "failed to read keychain entry: the keyring did not answer in time");
  service->send_signal(SIGCONT);
  EXPECT_EQ(shown(store.get_secret("a")), "secret");
}

TEST_F(Keyring, WithoutAServiceReadsFindNothingAndChangesFail) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(shown(store.get_secret("a")), "(absent)");
  EXPECT_EQ(store.set_secret("a", "b").error().message, "failed to write keychain entry: no Secret Service is running");
  EXPECT_FALSE(store.delete_secret("a"));
  EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::Not(testing::HasSubstr("CRITICAL")));
}

TEST(OsKeyStore, WithoutABusReadsFindNothing) { EXPECT_EQ(shown(OsKeyStore().get_secret("a")), "(absent)"); }

}  // namespace
}  // namespace tq_security
