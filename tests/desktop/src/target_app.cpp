#include "tq_desktop_rig/target_app.hpp"

#include <sys/wait.h>

#include <csignal>
#include <format>

#include "tq_base/environment.hpp"
#include "tq_desktop_rig/compositor.hpp"
#include "tq_test/check.hpp"

namespace tq_desktop_rig {
namespace {

bool on_wayland() { return tq_base::environment_variable("SWAYSOCK").has_value(); }

tq_base::Command command_for(const TargetOptions& options) {
  std::vector<std::string> arguments{std::to_string(std::to_underlying(options.field)), options.window_class,
                                     options.title, options.text};
  std::string program = TQ_TARGET_PROGRAM;
  if (options.in_process_namespace) {
    arguments.insert(arguments.begin(), {"--dev-bind", "/", "/", "--unshare-pid", "--die-with-parent", "--", program});
    program = "bwrap";
  }
  return {.program = program,
          .arguments = std::move(arguments),
          .environment = {{"NO_AT_BRIDGE", options.accessible ? "0" : "1"},
                          {"LC_ALL", "C.UTF-8"},
                          {"GDK_BACKEND", options.on_xwayland ? "x11" : "wayland,x11"}}};
}

}  // namespace

TargetApp::TargetApp(const TargetOptions& options) : process_(start(command_for(options))) {
  // The window manager names the active window a moment after it has given it the focus.
  const auto is_active = [&] {
    if (on_wayland())
      return focused_wayland_window().transform([](const FocusedWindow& window) { return window.pid; }) == pid();
    if (options.in_process_namespace)
      return try_run("xdotool", {"getactivewindow", "getwindowname"}) == options.title + "\n";
    return try_run("xdotool", {"getactivewindow", "getwindowpid"}) == std::format("{}\n", pid());
  };
  if (!tq_test::eventually([&] { return has_focus() && is_active(); }))
    tq_test::abandon("the target never got the focus");
}

std::string TargetApp::ask(const std::string& request) {
  tq_test::must(process_->write_input(request + "\n"));
  return std::string(*tq_test::json(read_line(*process_)).as_string());
}

std::string TargetApp::text() { return ask("text"); }

std::string TargetApp::await_text(std::string_view expected) {
  std::string latest;
  (void)tq_test::eventually([&] { return (latest = text()) == expected; });
  return latest;
}

void TargetApp::select(int start, int end) { ask(std::format("select {} {}", start, end)); }

bool TargetApp::has_focus() { return ask("focus") == "yes"; }

std::string TargetApp::chords() { return ask("chords"); }

void TargetApp::copy_rich_text() { ask("copy"); }

void TargetApp::copy_slow_picture(std::chrono::milliseconds pause) {
  ask(std::format("copy_slow_picture {}", pause.count()));
}

void TargetApp::stall_inserts(std::chrono::milliseconds pause) { ask(std::format("stall {}", pause.count())); }

void TargetApp::hold_clipboard_requests(const std::filesystem::path& folder) { ask("hold " + folder.string()); }

void TargetApp::freeze() const {
  process_->send_signal(SIGSTOP);
  siginfo_t stopped{};
  ::waitid(P_PID, pid(), &stopped, WSTOPPED | WNOWAIT);
}

void TargetApp::thaw() const { process_->send_signal(SIGCONT); }

void TargetApp::crash() const { process_->kill(); }

}  // namespace tq_desktop_rig
