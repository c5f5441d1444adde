#include "wayland/reopening.hpp"

#include <gmock/gmock.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <future>

#include "tq_base/files.hpp"
#include "tq_desktop_rig/backend.hpp"
#include "tq_desktop_rig/compositor.hpp"
#include "tq_desktop_rig/session_bus.hpp"
#include "tq_desktop_rig/target_app.hpp"
#include "tq_platform/main_loop.hpp"
#include "tq_test/check.hpp"

namespace tq_desktop_rig {
namespace {

using namespace std::chrono_literals;
using tq_test::eventually;

/// A compositor's socket that takes connections and answers nothing until it is closed, when they fail.
class SilentCompositor {
 public:
  SilentCompositor() : listener_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{.sun_family = AF_UNIX};
    const std::string path = this->path();
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (::bind(listener_.number(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_.number(), 16) != 0)
      tq_test::abandon("no socket for a silent compositor");
  }

  /// For WAYLAND_DISPLAY.
  std::string path() const { return (folder_ / "silent").string(); }
  void close() { listener_ = tq_base::FileDescriptor(); }

 private:
  tq_test::TempDir folder_;
  tq_base::FileDescriptor listener_;
};

class ReopeningClipboardTest : public testing::Test {
 protected:
  SessionBus bus;
  Compositor compositor;
  HiddenGlobal filter{""};
};

// A program that takes our text over has its copy judged on a writer's thread, which holds the clipboard meanwhile.
// When the connection ended then and a new one replaced the clipboard, its end came on that writer, which could not
// wait for itself, and that ended the process.
TEST_F(ReopeningClipboardTest, AClipboardWhoseLastHolderIsItsOwnWriterEndsThereAndTheNextOneServes) {
  tq_platform::LinuxTimeLimits limits = patient_limits();
  limits.clipboard_save = 30s;
  with_linux_backend(
      [&] {
        const auto main_loop = tq_platform::installed_backend()->main_loop;
        const auto connection = tq_platform::wayland::Connection::open();
        ASSERT_TRUE(connection);
        auto first = tq_platform::wayland::DataControlClipboard::open(connection, main_loop, limits);
        ASSERT_TRUE(first);
        const std::weak_ptr<tq_platform::wayland::DataControlClipboard> first_alive = first;
        tq_platform::wayland::ReopeningClipboard clipboard(connection, std::move(first), main_loop, limits);

        const tq_test::ScopedVariable applications("WAYLAND_DISPLAY", filter.compositor_display());
        const tq_test::TempDir held;
        TargetApp taker({.text = "dictated", .title = "Taker"});
        taker.hold_clipboard_requests(held.path());
        ASSERT_TRUE(clipboard.set_text("dictated"));
        // A key gives the taker an input event newer than our selection, which a copy must come after.
        compositor.tap({"Shift_L"});
        taker.copy_rich_text();
        // The writer now reads the taker's copy, which waits.
        ASSERT_TRUE(eventually([&] { return std::filesystem::exists(held / "asked"); }));

        const std::uint64_t before = clipboard.change_count();
        ASSERT_GE(filter.end_connections_that_bound("ext_data_control_manager_v1"), 1);
        ASSERT_TRUE(eventually([&] { return clipboard.change_count() != before; }));
        // The next dictation's text, on a new connection: the old clipboard is left to its writer.
        ASSERT_TRUE(clipboard.set_text("next"));
        EXPECT_FALSE(first_alive.expired()) << "the writer should hold the old clipboard";

        static_cast<void>(held.write("go", ""));
        EXPECT_TRUE(eventually([&] { return first_alive.expired(); }));
        EXPECT_EQ(compositor.clipboard(), "next");
      },
      limits);
}

// A new connection waits for the compositor, and the old clipboard's end for its writers. The main thread, which
// serves the clipboard of our own windows, once waited for both as the paste asked for the count.
TEST_F(ReopeningClipboardTest, OnceOurConnectionEndedTheMainThreadWaitsForNoNewOne) {
  with_linux_backend(
      [&] {
        const auto& backend = *tq_platform::installed_backend();
        tq_platform::Clipboard& clipboard = *backend.clipboard;
        ASSERT_TRUE(clipboard.set_text("ours"));
        const std::uint64_t before = clipboard.change_count();
        SilentCompositor silent;
        const tq_test::ScopedVariable unanswered("WAYLAND_DISPLAY", silent.path());
        ASSERT_GE(filter.end_connections_that_bound("ext_data_control_manager_v1"), 1);

        // As a paste does on the main thread: the count, then a write that fails, then the restore.
        std::promise<bool> done;
        backend.main_loop->post([&] {
          const bool ended = eventually([&] { return clipboard.change_count() != before; });
          const bool written = clipboard.set_text("while it ends");
          clipboard.restore({});
          done.set_value(ended && !written);
        });
        auto main_thread = done.get_future();
        // Bounded only so that a main thread that waits for the silent compositor fails here and not for ever.
        const bool returned = main_thread.wait_for(30s) == std::future_status::ready;
        silent.close();
        EXPECT_TRUE(returned) << "the main thread waited for a compositor that answers nothing";
        EXPECT_TRUE(main_thread.get());
      },
      patient_limits());
}

}  // namespace
}  // namespace tq_desktop_rig
