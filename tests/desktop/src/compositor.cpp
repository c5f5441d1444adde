#include "tq_desktop_rig/compositor.hpp"

#include <sys/stat.h>

#include <csignal>
#include <format>
#include <functional>

#include "tq_base/environment.hpp"
#include "tq_base/files.hpp"
#include "tq_base/json.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"
#include "tq_test/check.hpp"

namespace tq_desktop_rig {
namespace {

namespace fs = std::filesystem;

// The compositor names its sockets in the environment of what it starts; a started shell tells us.
constexpr std::string_view configuration = R"(output HEADLESS-1 resolution {}x{}
xwayland enable
focus_follows_mouse no
default_border none
{}
exec sh -c 'echo "$WAYLAND_DISPLAY $DISPLAY $SWAYSOCK" > {}/sockets.partial && mv {}/sockets.partial {}/sockets'
)";

std::optional<FocusedWindow> window_in(const tq_base::Json& node,
                                       const std::function<bool(const tq_base::Json&)>& wanted) {
  if (node["pid"].is_integer() && wanted(node)) {
    const auto app_id =
        node["app_id"].as_string().or_else([&] { return node["window_properties"]["class"].as_string(); });
    return FocusedWindow{std::string(app_id.value_or("")), std::string(node["name"].as_string().value_or("")),
                         static_cast<int>(*node["pid"].as_i64())};
  }
  for (const char* children : {"nodes", "floating_nodes"}) {
    for (const auto& child : node[children].items()) {
      if (auto found = window_in(child, wanted)) return found;
    }
  }
  return std::nullopt;
}

std::optional<FocusedWindow> wayland_window(const std::function<bool(const tq_base::Json&)>& wanted) {
  if (!tq_base::environment_variable("SWAYSOCK")) return std::nullopt;
  const auto tree = try_run("swaymsg", {"--raw", "--type", "get_tree"});
  if (!tree) return std::nullopt;
  return window_in(tq_test::json(*tree), wanted);
}

/// WAYLAND_DISPLAY, DISPLAY and SWAYSOCK.
std::vector<std::string> sockets_in(const tq_test::TempDir& folder) {
  if (!tq_test::eventually([&] { return fs::exists(folder / "sockets"); }))
    tq_test::abandon("the compositor did not start");
  const std::string sockets = tq_test::must(tq_base::read_file(folder / "sockets"));
  std::vector<std::string> names;
  for (const auto name : tq_base::split(tq_base::trim(sockets), ' ')) names.emplace_back(name);
  if (names.size() != 3) tq_test::abandon("the compositor named no sockets: " + sockets);
  return names;
}

}  // namespace

Compositor::Compositor(const std::vector<std::string>& bindings)
    : runtime_folder_("XDG_RUNTIME_DIR", folder_.path().string()),
      compositor_([&] {
        chmod(folder_.path().c_str(), 0700);
        const std::string folder = folder_.path().string();
        const std::string file = folder_.write(
            "config", std::format(configuration, width, height, tq_base::join(bindings, "\n"), folder, folder, folder));
        // Its debug log tells of surfaces that no client can see, such as layer surfaces.
        return start({.program = "sh",
                      .arguments = {"-c", R"(exec sway --debug --config "$0" 2>"$1")", file, folder + "/log"},
                      .environment = {{"WLR_BACKENDS", "headless"},
                                      {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                      {"WLR_RENDERER", "pixman"},
                                      {"XDG_SESSION_TYPE", "wayland"},
                                      {"DISPLAY", std::nullopt},
                                      {"WAYLAND_DISPLAY", std::nullopt}}});
      }()),
      sockets_(sockets_in(folder_)),
      wayland_display_("WAYLAND_DISPLAY", sockets_[0]),
      x_display_("DISPLAY", sockets_[1]),
      ipc_socket_("SWAYSOCK", sockets_[2]),
      session_type_("XDG_SESSION_TYPE", "wayland") {
  keyboard_ = start({.program = TQ_KEYS_PROGRAM, .arguments = {std::to_string(width), std::to_string(height)}});
  if (read_line(*keyboard_) != "ready") tq_test::abandon("the keyboard did not attach");
}

Compositor::~Compositor() {
  clipboard_owner_.reset();
  keyboard_.reset();
  // Asked politely, Xwayland takes its socket out of the shared temporary folder.
  compositor_->send_signal(SIGTERM);
  (void)compositor_->wait(tq_base::WaitLimit::within(std::chrono::seconds(5)));
}

void Compositor::send_key(const std::string& verb, const std::string& key) {
  tq_test::must(keyboard_->write_input(verb + " " + key + "\n"));
  if (const auto answer = read_line(*keyboard_); answer != "ok") tq_test::abandon("key " + key + ": " + answer);
}

std::chrono::steady_clock::time_point Compositor::press(const std::vector<std::string>& keys) {
  auto sent = std::chrono::steady_clock::now();
  for (const auto& key : keys) {
    sent = std::chrono::steady_clock::now();
    send_key("down", key);
  }
  return sent;
}

void Compositor::release(const std::vector<std::string>& keys) {
  for (const auto& key : keys) send_key("up", key);
}

void Compositor::tap(const std::vector<std::string>& keys) {
  press(keys);
  release({keys.rbegin(), keys.rend()});
}

void Compositor::click(int x, int y) {
  tq_test::must(keyboard_->write_input(std::format("click {} {}\n", x, y)));
  if (const auto answer = read_line(*keyboard_); answer != "ok") tq_test::abandon("click: " + answer);
}

void Compositor::use_layout(const std::string& layouts, int active) {
  const auto said = run("sh", {"-c", "swaymsg input type:keyboard xkb_layout " + layouts + "; true"});
  if (!said.contains("\"success\": true")) tq_test::abandon("sway took no layout " + layouts + ": " + said);
  if (active > 0) run("swaymsg", {"input", "type:keyboard", "xkb_switch_layout", std::to_string(active)});
}

Picture Compositor::picture(const std::string& name) const {
  const std::string ppm = run(TQ_CAPTURE_PROGRAM, {});
  if (const auto folder = tq_base::environment_variable("QUELVO_SCREENSHOTS")) {
    tq_test::must(tq_base::replace_file(fs::path(*folder) / (name + ".ppm"), ppm));
  }
  return Picture::from_ppm(ppm);
}

std::optional<FocusedWindow> Compositor::focused_window() const { return focused_wayland_window(); }

std::string Compositor::log() const { return tq_base::read_file(folder_ / "log").value_or(""); }

void Compositor::copy(std::string_view bytes, const std::string& type) {
  clipboard_owner_ = start({.program = "wl-copy", .arguments = {"--foreground", "--type", type, std::string(bytes)}});
  if (!tq_test::eventually([&] { return clipboard(type) == bytes; })) tq_test::abandon("nothing was copied");
}

std::optional<std::string> Compositor::clipboard(const std::string& type) const {
  return try_run("wl-paste", {"--no-newline", "--type", type});
}

HiddenGlobal::HiddenGlobal(const std::string& interface, bool ends_connection)
    : compositor_display_(tq_base::environment_variable("WAYLAND_DISPLAY").value_or("")),
      filter_([&] {
        const fs::path runtime = tq_base::environment_variable("XDG_RUNTIME_DIR").value_or("");
        return start({.program = TQ_FILTER_PROGRAM,
                      .arguments = {(runtime / compositor_display_).string(), (folder_ / "wayland").string(), interface,
                                    ends_connection ? "refuse" : ""}});
      }()),
      wayland_display_("WAYLAND_DISPLAY", (folder_ / "wayland").string()) {
  if (read_line(*filter_) != "ready") tq_test::abandon("the filter did not start");
}

std::vector<std::string> HiddenGlobal::bound_by(int process) {
  char buffer[4096];
  for (;;) {
    const auto count = filter_->read_output(buffer, tq_base::WaitLimit::within(std::chrono::milliseconds(100)));
    if (!count || *count == 0) break;
    printed_.append(buffer, *count);
  }
  const std::string prefix = std::format("bound {} ", process);
  std::vector<std::string> names;
  for (const auto line : tq_base::split_lines(printed_)) {
    if (line.starts_with(prefix)) names.emplace_back(line.substr(prefix.size()));
  }
  return names;
}

int HiddenGlobal::end_connections_that_bound(const std::string& interface) {
  tq_test::must(filter_->write_input("end " + interface + "\n"));
  for (;;) {
    const std::string line = read_line(*filter_);
    if (line.starts_with("ended ")) return std::stoi(line.substr(6));
    printed_ += line + "\n";
  }
}

std::optional<FocusedWindow> focused_wayland_window() {
  return wayland_window([](const tq_base::Json& node) { return node["focused"].as_bool() == true; });
}

std::optional<FocusedWindow> wayland_window_of(int pid) {
  return wayland_window([&](const tq_base::Json& node) { return node["pid"].as_i64() == pid; });
}

}  // namespace tq_desktop_rig
