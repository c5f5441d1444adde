#include "tq_desktop_rig/terminal.hpp"

#include <filesystem>
#include <format>

#include "tq_base/files.hpp"
#include "tq_test/check.hpp"

namespace tq_desktop_rig {

Terminal::Terminal(const std::string& window_class)
    : process_(start(
          {.program = "xterm",
           .arguments = {"-class", window_class, "-title", "Terminal", "-xrm",
                         "*VT100.translations: #override Shift Ctrl <Key>V: insert-selection(CLIPBOARD)", "-e", "sh",
                         "-c",
                         // Raw, so that a control character is read as itself and not taken by the terminal's line.
                         std::format("stty raw -echo && : >'{0}/ready' && exec cat >'{0}/input'", folder_.path().string())},
           .environment = {{"LC_ALL", "C.UTF-8"}}})) {
  const auto ready = [&] {
    return std::filesystem::exists(folder_ / "ready") &&
           try_run("xdotool", {"getactivewindow", "getwindowname"}) == "Terminal\n";
  };
  if (!tq_test::eventually(ready)) tq_test::abandon("the terminal never got the focus");
}

std::string Terminal::await_input(std::string_view expected) const {
  std::string latest;
  (void)tq_test::eventually([&] {
    latest = tq_base::read_file(folder_ / "input").value_or("");
    return latest == expected;
  });
  return latest;
}

}  // namespace tq_desktop_rig
