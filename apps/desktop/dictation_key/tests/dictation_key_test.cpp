#include "tq_dictation_key/dictation_key.hpp"

#include <gio/gio.h>
#include <gmock/gmock.h>

#include <array>
#include <future>
#include <ranges>

#include "tq_base/process.hpp"
#include "tq_desktop_rig/session_bus.hpp"
#include "tq_test/check.hpp"
#include "tq_test/sandbox.hpp"
#include "tq_types/identity.hpp"

namespace tq_dictation_key {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

/// The running instance as the toolkit puts an application on the bus: its name, and its actions at its path, here
/// read by the toolkit's own code.
class RunningInstance {
 public:
  explicit RunningInstance(bool has_the_action) {
    g_main_context_push_thread_default(context_);
    GError* error = nullptr;
    connection_ =
        g_dbus_connection_new_for_address_sync(g_getenv("DBUS_SESSION_BUS_ADDRESS"),
                                               GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                               nullptr, nullptr, &error);
    if (!connection_) tq_test::abandon(error->message);
    if (has_the_action) {
      GSimpleAction* action = g_simple_action_new(kActionName, G_VARIANT_TYPE_STRING);
      g_signal_connect(
          action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant* parameter, gpointer self) {
            static_cast<RunningInstance*>(self)->received.emplace_back(g_variant_get_string(parameter, nullptr));
          }),
          this);
      g_action_map_add_action(G_ACTION_MAP(actions_), G_ACTION(action));
      g_object_unref(action);
    }
    if (!g_dbus_connection_export_action_group(connection_, "/app/quelvo/desktop", G_ACTION_GROUP(actions_), &error))
      tq_test::abandon(error->message);
    GVariant* owned = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", std::string(tq_types::kBundleIdentifier).c_str(), 4U), nullptr, G_DBUS_CALL_FLAGS_NONE,
        -1, nullptr, &error);
    if (!owned) tq_test::abandon(error->message);
    g_variant_unref(owned);
  }

  ~RunningInstance() {
    g_object_unref(connection_);
    g_object_unref(actions_);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }

  std::vector<std::string> received;

 private:
  GMainContext* context_ = g_main_context_new();
  GSimpleActionGroup* actions_ = g_simple_action_group_new();
  GDBusConnection* connection_ = nullptr;
};

/// Runs the program as a compositor's binding would, and answers the bus meanwhile: "exit status: N" and what it said.
std::string send_key(const std::string& word, std::map<std::string, std::optional<std::string>> environment = {}) {
  auto run = std::async(std::launch::async, [&] {
    return tq_test::must(tq_base::run_process({.program = tq_test::built_program("quelvo-dictation"),
                                               .arguments = {"--dictation", word},
                                               .environment = std::move(environment)},
                                              {.limit = tq_base::WaitLimit::within(std::chrono::seconds(60))}));
  });
  while (run.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
    g_main_context_iteration(g_main_context_get_thread_default(), false);
  const tq_base::RunOutput output = run.get();
  return output.status.to_string() + " " + output.errors;
}

class DictationKeyOverTheBus : public testing::Test {
 protected:
  const tq_desktop_rig::SessionBus bus{tq_desktop_rig::Accessibility::Absent};
};

TEST_F(DictationKeyOverTheBus, HandsEachKeyToTheRunningInstanceWithWhenItWasSent) {
  RunningInstance instance(true);
  for (const std::string word : {"press", "release", "toggle"}) EXPECT_EQ(send_key(word), "exit status: 0 ");
  ASSERT_EQ(instance.received.size(), 3U);
  std::uint64_t earlier = 0;
  for (const auto& [text, key] : std::views::zip(
           instance.received, std::array{DictationKey::Press, DictationKey::Release, DictationKey::Toggle})) {
    const auto request = parse_dictation_request(text);
    ASSERT_TRUE(request) << text;
    EXPECT_EQ(request->key, key);
    EXPECT_GE(request->sender_started, earlier) << text;
    EXPECT_GT(request->sender_started, 0U) << text;
    earlier = request->sender_started;
  }
}

TEST_F(DictationKeyOverTheBus, SaysWhyTheKeyWentNowhere) {
  EXPECT_EQ(send_key("press"), "exit status: 1 Quelvo is not running, so there is no dictation to start or stop.\n");
  {
    const RunningInstance instance_without_the_action(false);
    EXPECT_THAT(send_key("press"), StartsWith("exit status: 1 Quelvo did not take the dictation key: "));
  }
  const tq_test::TempDir folder;
  EXPECT_THAT(send_key("press", {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (folder / "none").string()}}),
              AllOf(StartsWith("exit status: 1 Quelvo can't reach the session bus: Could not connect to"),
                    HasSubstr("No such file or directory")));
  EXPECT_THAT(send_key("press", {{"DBUS_SESSION_BUS_ADDRESS", "tcp:host=localhost,port=1"}}),
              StartsWith("exit status: 1 Quelvo can't reach the session bus: no session bus address"));
  EXPECT_THAT(send_key("hold"), StartsWith("exit status: 2 usage: Quelvo --dictation press|release|toggle"));
}

}  // namespace
}  // namespace tq_dictation_key
