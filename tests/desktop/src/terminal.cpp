#include "tq_desktop_rig/terminal.hpp"

#include <filesystem>
#include <format>

#include "tq_base/files.hpp"
#include "tq_test/check.hpp"

namespace tq_desktop_rig {
namespace {

constexpr const char* kTitle = "Terminal";

tq_base::Command command_for(const std::string& window_class, const std::filesystem::path& folder) {
  // Raw, so that a control character reaches the program as itself rather than being taken by the line discipline.
  const std::string program = std::format("stty raw -echo && : >'{0}/ready' && exec cat >'{0}/input'", folder.string());
  return {.program = "xterm",
          .arguments = {"-class", window_class, "-title", kTitle, "-xrm",
                        "*VT100.translations: #override Shift Ctrl <Key>V: insert-selection(CLIPBOARD)", "-e", "sh",
                        "-c", program},
          .environment = {{"LC_ALL", "C.UTF-8"}}};
}

}  // namespace

Terminal::Terminal(const std::string& window_class) : process_(start(command_for(window_class, folder_.path()))) {
  const auto ready = [&] {
    return std::filesystem::exists(folder_ / "ready") &&
           try_run("xdotool", {"getactivewindow", "getwindowname"}) == std::string(kTitle) + "\n";
  };
  if (!tq_test::eventually(ready)) tq_test::abandon("the terminal never got the focus");
}

std::string Terminal::await_input(std::string_view expected) const {
  std::string latest;
  (void)tq_test::eventually([&] { return (latest = tq_base::read_file(folder_ / "input").value_or("")) == expected; });
  return latest;
}

}  // namespace tq_desktop_rig
