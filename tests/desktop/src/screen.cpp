#include "tq_desktop_rig/screen.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

// Xlib's macros collide with names in the test framework.
#undef Bool
#undef None

#include <csignal>
#include <format>

#include "tq_base/environment.hpp"
#include "tq_base/owned.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"
#include "tq_test/check.hpp"

namespace tq_desktop_rig {
namespace {

// The default settings bind keys that tests want for themselves.
constexpr std::string_view window_manager_settings = R"(<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew></focus>
  <desktops><number>1</number></desktops>
  <keyboard><keybind key="A-F4"><action name="Close"/></keybind></keyboard>
</openbox_config>)";

/// Gives the moment that the keys went out.
std::chrono::steady_clock::time_point send_keys(const std::vector<std::string>& keys, bool down) {
  const tq_base::Owned<Display, XCloseDisplay> display(XOpenDisplay(nullptr));
  if (!display) tq_test::abandon("the X server does not answer");
  for (const auto& key : keys) {
    const KeyCode code = XKeysymToKeycode(display.get(), XStringToKeysym(key.c_str()));
    if (code == 0) tq_test::abandon("there is no key " + key);
    XTestFakeKeyEvent(display.get(), code, down, CurrentTime);
  }
  const auto sent = std::chrono::steady_clock::now();
  XFlush(display.get());
  return sent;
}

std::optional<std::string> window_id(const std::string& title) {
  const auto ids = try_run("xdotool", {"search", "--onlyvisible", "--name", "."}).value_or("");
  for (const auto id : tq_base::split_lines(ids)) {
    if (try_run("xdotool", {"getwindowname", std::string(id)}) == title + "\n") return std::string(id);
  }
  return std::nullopt;
}

}  // namespace

Screen::Screen()
    : server_(start({.program = "Xvfb",
                     .arguments = {"-displayfd", "1", "-screen", "0", std::format("{}x{}x24", width, height),
                                   "-nolisten", "tcp", "-noreset", "-extension", "GLX"}})),
      display_("DISPLAY", ":" + read_line(*server_)),
      window_manager_(
          start({.program = "openbox",
                 .arguments = {"--sm-disable", "--config-file", folder_.write("openbox.xml", window_manager_settings),
                               "--startup", "echo ready"}})) {
  while (read_line(*window_manager_) != "ready") continue;
}

Screen::~Screen() {
  // Asked politely, the server takes its socket out of the shared temporary folder.
  server_->send_signal(SIGTERM);
  (void)server_->wait(tq_base::WaitLimit::within(std::chrono::seconds(5)));
}

std::chrono::steady_clock::time_point Screen::press(const std::vector<std::string>& keys) const {
  return send_keys(keys, true);
}

void Screen::release(const std::vector<std::string>& keys) const { send_keys(keys, false); }

void Screen::tap(const std::vector<std::string>& keys) const {
  press(keys);
  release({keys.rbegin(), keys.rend()});
}

void Screen::click(int x, int y) const {
  run("xdotool", {"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}

void Screen::use_layout(const std::string& layouts, int active) const {
  run("setxkbmap", {"-layout", layouts});
  const tq_base::Owned<Display, XCloseDisplay> display(XOpenDisplay(nullptr));
  if (!display || !XkbLockGroup(display.get(), XkbUseCoreKbd, static_cast<unsigned>(active)))
    tq_test::abandon("the layout could not be chosen");
  XSync(display.get(), False);
}

bool Screen::has_key_for(const std::string& symbol) const {
  const tq_base::Owned<Display, XCloseDisplay> display(XOpenDisplay(nullptr));
  return XKeysymToKeycode(display.get(), XStringToKeysym(symbol.c_str())) != 0;
}

std::string Screen::active_window_title() const {
  return std::string(tq_base::trim(try_run("xdotool", {"getactivewindow", "getwindowname"}).value_or("")));
}

std::optional<WindowFrame> Screen::find_window(const std::string& title) const {
  const auto facts = window_id(title).and_then([](const auto& id) { return try_run("xwininfo", {"-id", id}); });
  if (!facts) return std::nullopt;
  const auto number = [&](std::string_view label) {
    return std::stoi(facts->substr(facts->find(label) + label.size()));
  };
  return WindowFrame{number("Absolute upper-left X:"), number("Absolute upper-left Y:"), number("Width:"),
                     number("Height:")};
}

void Screen::activate_window(const std::string& title) const {
  run("xdotool", {"windowactivate", "--sync", tq_test::must(window_id(title))});
}

void Screen::copy(std::string_view bytes, const std::string& type) {
  clipboard_owner_ =
      start({.program = "xclip",
             .arguments = {"-quiet", "-selection", "clipboard", "-t", type, folder_.write("copy", bytes)}});
  if (!tq_test::eventually([&] { return clipboard(type) == bytes; })) tq_test::abandon("nothing was copied");
}

std::optional<std::string> Screen::clipboard(const std::string& type) const {
  return try_run("xclip", {"-out", "-selection", "clipboard", "-t", type});
}

void Screen::screenshot(const std::filesystem::path& file, std::optional<WindowFrame> part) const {
  const auto [x, y, w, h] = part.value_or(WindowFrame{0, 0, width, height});
  run("import", {"-silent", "-window", "root", "-crop", std::format("{}x{}+{}+{}", w, h, x, y), "+repage", file});
}

void Screen::keep_screenshot(const std::string& name, std::optional<WindowFrame> part) const {
  if (const auto folder = tq_base::environment_variable("QUELVO_SCREENSHOTS")) {
    screenshot(std::filesystem::path(*folder) / (name + ".png"), part);
  }
}

std::uint32_t Screen::pixel(int x, int y) const {
  const tq_base::Owned<Display, XCloseDisplay> display(XOpenDisplay(nullptr));
  XImage* image = XGetImage(display.get(), DefaultRootWindow(display.get()), x, y, 1, 1, AllPlanes, ZPixmap);
  const tq_base::ScopeExit destroy([&] { image->f.destroy_image(image); });
  return image->f.get_pixel(image, 0, 0) & 0xFFFFFF;
}

}  // namespace tq_desktop_rig
