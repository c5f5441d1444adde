#include "tq_portal_rig/portal_desktop.hpp"

#include <sys/stat.h>

#include <csignal>
#include <format>
#include <sstream>
#include <thread>

#include "tq_base/files.hpp"
#include "tq_base/strings.hpp"
#include "tq_test/check.hpp"

namespace tq_portal_rig {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tq_desktop_rig::run;
using tq_desktop_rig::try_run;

// A loaded machine takes far longer than the bus's usual 25 s to start the portals.
constexpr std::string_view kSessionBus = R"(<busconfig>
  <type>session</type>
  <listen>unix:path={}</listen>
  <servicedir>{}</servicedir>
  <standard_session_servicedirs/>
  <limit name="service_start_timeout">180000</limit>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>)";

constexpr std::string_view kSystemBus = R"(<busconfig>
  <type>system</type>
  <listen>unix:path={}</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/>
    <allow send_type="method_call"/><allow receive_type="method_call"/><allow receive_type="method_return"/>
    <allow receive_type="error"/><allow receive_type="signal"/>
  </policy>
</busconfig>)";

constexpr std::string_view kDesktopEntry =
    "[Desktop Entry]\nType=Application\nName=Quelvo\nExec=true\nNoDisplay=true\n";

/// Its output goes to `log`, which a pipe that nobody reads would stop.
tq_desktop_rig::Process start_logged(const fs::path& log, const std::string& program,
                                     std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"-c", R"(exec "$@" >>"$0" 2>&1)", log.string(), program});
  return tq_desktop_rig::start({.program = "sh", .arguments = std::move(arguments)});
}

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kGnomeBackEnd = "org.freedesktop.impl.portal.desktop.gnome";
constexpr const char* kKdeBackEnd = "org.freedesktop.impl.portal.desktop.kde";

/// Where the session bus looks first for what it can start, so that a service there stands in for the desktop's own.
constexpr std::string_view kHeldServices = "held-services";

/// Starts the portals as the desktop's own service does, once the flag file beside it is there; till then it fails at
/// once, as they do on a slow login.
constexpr std::string_view kHeldPortals = R"([ -e "$0.allowed" ] || exit 1
exec $(sed -n 's/^Exec=//p' /usr/share/dbus-1/services/org.freedesktop.portal.Desktop.service))";

/// Sets `variable` to its address.
tq_desktop_rig::Process start_bus(const tq_test::TempDir& folder, std::string_view name, std::string_view form,
                                  const std::string& variable, std::deque<tq_test::ScopedVariable>& variables) {
  const fs::path socket = folder / std::format("{}-bus", name);
  const fs::path held = folder / kHeldServices;
  const auto config = folder.write(std::format("{}-bus.conf", name),
                                   std::vformat(form, std::make_format_args(socket.native(), held.native())));
  auto daemon = start_logged(folder / "desktop.log", "dbus-daemon",
                             {"--nofork", "--nopidfile", "--config-file", config.string()});
  if (!tq_test::eventually([&] { return fs::exists(socket); })) tq_test::abandon("the bus did not start");
  variables.emplace_back(variable, "unix:path=" + socket.string());
  return daemon;
}

std::string shell_property(const char* name) {
  return try_run("gdbus", {"call", "--session", "--dest", "org.gnome.Shell", "--object-path", "/org/gnome/Shell",
                           "--method", "org.freedesktop.DBus.Properties.Get", "org.gnome.Shell", name})
      .value_or("");
}

GVariant* call(GDBusConnection* bus, const char* path, const char* interface, const char* method,
               GVariant* parameters) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.gnome.Mutter.RemoteDesktop", path, interface, method,
                                                parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (!reply) tq_test::abandon(std::format("{}: {}", method, error->message));
  return reply;
}

constexpr const char* kMutterSession = "org.gnome.Mutter.RemoteDesktop.Session";

/// Through accessibility, as a screen reader's user would: the first control of that name and role (any, when empty)
/// that can act and is not greyed out, within the given seconds.
constexpr const char* kActivate = R"(
import sys, time, gi
gi.require_version('Atspi', '2.0')
from gi.repository import Atspi
application, control, role, seconds = sys.argv[1:5]

def actionable(node, depth=0):
    try:
        if (node.get_name() == control and role in ("", node.get_role_name())
                and node.get_state_set().contains(Atspi.StateType.SENSITIVE)):
            if node.get_action_iface() and Atspi.Action.get_n_actions(node) > 0:
                return node
        for i in range(node.get_child_count() if depth < 40 else 0):
            found = actionable(node.get_child_at_index(i), depth + 1)
            if found:
                return found
    except gi.repository.GLib.Error:
        pass
    return None

deadline = time.monotonic() + float(seconds)
while time.monotonic() < deadline:
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        found = app and app.get_name() == application and actionable(app)
        try:
            if found and Atspi.Action.do_action(found, 0):
                sys.exit(0)
        except gi.repository.GLib.Error:
            pass  # gone or changed meanwhile: looked for again
    time.sleep(0.2)
sys.exit(f"no {control} in {application}")
)";

/// The text of the field that has the focus, as a screen reader reads it.
constexpr const char* kFocusedText = R"(
import sys, gi
gi.require_version('Atspi', '2.0')
from gi.repository import Atspi

def focused(node, depth=0):
    try:
        states = node.get_state_set()
        if states.contains(Atspi.StateType.FOCUSED) and states.contains(Atspi.StateType.EDITABLE):
            return node
        for i in range(node.get_child_count() if depth < 40 else 0):
            found = focused(node.get_child_at_index(i), depth + 1)
            if found:
                return found
    except gi.repository.GLib.Error:
        pass
    return None

desktop = Atspi.get_desktop(0)
for i in range(desktop.get_child_count()):
    field = focused(desktop.get_child_at_index(i))
    if field:
        sys.stdout.buffer.write(Atspi.Text.get_text(field, 0, Atspi.Text.get_character_count(field)).encode())
        sys.exit(0)
sys.exit('no field has the focus')
)";

/// Each window that shows, as "application|title", and "*" after the active one, a line each.
constexpr const char* kWindows = R"(
import gi
gi.require_version('Atspi', '2.0')
from gi.repository import Atspi

def windows():
    found = []
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        try:
            app = desktop.get_child_at_index(i)
            for j in range(app.get_child_count() if app else 0):
                window = app.get_child_at_index(j)
                states = window.get_state_set()
                if states.contains(Atspi.StateType.SHOWING):
                    active = '*' if states.contains(Atspi.StateType.ACTIVE) else ''
                    found.append(f'{app.get_name()}|{window.get_name()}{active}')
        except gi.repository.GLib.Error:
            pass  # gone meanwhile
    return found

print('\n'.join(windows()))
)";

/// KWin gives a plain client no other way to send keys, so the test's keyboard is a remote-desktop session of a program
/// of the rig's, which the user has allowed. It sends the kernel key numbers of each line, "+29" down, "-29" up.
constexpr const char* kPortalKeyboard = R"(
import sys
from gi.repository import Gio, GLib
application, token = sys.argv[1:3]
bus = Gio.bus_get_sync(Gio.BusType.SESSION)
portal, path = 'org.freedesktop.portal.Desktop', '/org/freedesktop/portal/desktop'
remote = 'org.freedesktop.portal.RemoteDesktop'
bus.call_sync(portal, path, 'org.freedesktop.host.portal.Registry', 'Register',
              GLib.Variant('(sa{sv})', (application, {})), None, 0, -1, None)
sender = bus.get_unique_name()[1:].replace('.', '_')
loop = GLib.MainLoop()

def request(method, form, arguments, options):
    handle = 'rig' + method
    answers = []
    def answered(*signal):
        answers.append(signal[5].unpack())
        loop.quit()
    subscription = bus.signal_subscribe(portal, 'org.freedesktop.portal.Request', 'Response',
                                        f'{path}/request/{sender}/{handle}', None, 0, answered)
    options['handle_token'] = GLib.Variant('s', handle)
    bus.call_sync(portal, path, remote, method, GLib.Variant(f'({form}a{{sv}})', (*arguments, options)),
                  None, 0, -1, None)
    GLib.timeout_add_seconds(120, loop.quit)
    loop.run()
    bus.signal_unsubscribe(subscription)
    if not answers or answers[0][0] != 0:
        sys.exit(f'{method}: {answers}')
    return answers[0][1]

session = request('CreateSession', '', (), {'session_handle_token': GLib.Variant('s', 'rig')})['session_handle']
request('SelectDevices', 'o', (session,), {'types': GLib.Variant('u', 1), 'persist_mode': GLib.Variant('u', 2),
                                           'restore_token': GLib.Variant('s', token)})
request('Start', 'os', (session, ''), {})
print('ready', flush=True)
for line in sys.stdin:
    for move in line.split():
        bus.call_sync(portal, path, remote, 'NotifyKeyboardKeycode',
                      GLib.Variant('(oa{sv}iu)', (session, {}, int(move[1:]), int(move[0] == '+'))), None, 0, -1, None)
    print('sent', flush=True)
)";

constexpr const char* kRigKeyboardId = "app.quelvo.RigKeyboard";
/// The token of its session, as the program above names it.
constexpr std::string_view kRigKeyboardSession = "rig";

/// Prints a line of `marker` and the windows as JSON.
constexpr std::string_view kKwinWindows = R"(
const windows = [];
for (const window of workspace.windowList())
  windows.push({pid: window.pid, layer: window.layer, wantsInput: window.wantsInput, active: window.active,
                height: window.height});
print(marker + " " + JSON.stringify(windows));
)";

/// KWin's record of an allowed remote session: its settings as Qt streams a map of them, keys in order.
std::string kde_grant(bool clipboard) {
  std::string bytes;
  const auto number = [&](std::uint32_t value) {
    for (const int shift : {24, 16, 8, 0}) bytes += static_cast<char>((value >> shift) & 0xff);
  };
  const auto name = [&](std::string_view text) {
    number(static_cast<std::uint32_t>(text.size() * 2));
    for (const char letter : text) bytes += {'\0', letter};
  };
  constexpr std::uint32_t kBool = 1, kUnsigned = 3;
  number(3);
  name("clipboardEnabled");
  number(kBool);
  bytes += {'\0', static_cast<char>(clipboard)};
  name("devices");
  number(kUnsigned);
  bytes += '\0';
  number(1);  // the keyboard
  name("screenShareEnabled");
  number(kBool);
  bytes += {'\0', '\0'};
  std::string listed;
  for (const char byte : bytes)
    listed += std::format("{}0x{:02x}", listed.empty() ? "" : ", ", static_cast<unsigned char>(byte));
  return std::format("<('KDE', uint32 1, <[byte {}]>)>", listed);
}

/// What the desktop keeps for an allowed remote session, under `token`.
void grant_remote_desktop(Compositor compositor, const std::string& application, const std::string& token,
                          bool clipboard) {
  const auto now =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // GNOME's record: vendor, version, then when made and last used, the devices (1, the keyboard), the clipboard and
  // no screens.
  const std::string data =
      compositor == Compositor::Gnome
          ? std::format("<('GNOME', uint32 1, <(int64 {0}, int64 {0}, uint32 1, {1}, @a(uuv) [])>)>", now, clipboard)
          : kde_grant(clipboard);
  run("gdbus",
      {"call", "--session", "--dest", "org.freedesktop.impl.portal.PermissionStore", "--object-path",
       "/org/freedesktop/impl/portal/PermissionStore", "--method", "org.freedesktop.impl.portal.PermissionStore.Set",
       "remote-desktop", "true", token, std::format("{{'{}': ['yes']}}", application), data});
}

}  // namespace

PortalDesktop::PortalDesktop(Compositor compositor, const Approvals& approvals, bool late_portals, bool xwayland)
    : compositor_(compositor) {
  ::chmod(runtime_.path().c_str(), 0700);
  const bool gnome = compositor == Compositor::Gnome;
  const std::string home = home_.path().string();
  for (const auto& [name, value] : std::initializer_list<std::pair<std::string, std::optional<std::string>>>{
           {"HOME", home},
           {"XDG_RUNTIME_DIR", runtime_.path().string()},
           {"XDG_CONFIG_HOME", home + "/.config"},
           {"XDG_DATA_HOME", home + "/.local/share"},
           {"XDG_STATE_HOME", home + "/.local/state"},
           {"XDG_CACHE_HOME", home + "/.cache"},
           {"XDG_CURRENT_DESKTOP", gnome ? "GNOME" : "KDE"},
           {"XDG_SESSION_TYPE", "wayland"},
           {"WAYLAND_DISPLAY", "wayland-0"},
           {"GDK_BACKEND", "wayland"},
           {"QT_QPA_PLATFORM", "wayland"},
           {"DISPLAY", std::nullopt},
           {"GSETTINGS_BACKEND", std::nullopt},
           {"NO_AT_BRIDGE", std::nullopt},
       })
    variables_.emplace_back(name, value);
  home_.write(".local/share/applications/" + std::string(kAppId) + ".desktop", kDesktopEntry);
  if (!gnome) {
    home_.write(std::format(".local/share/applications/{}.desktop", kRigKeyboardId), kDesktopEntry);
    // KWin reads it once, at its start.
    std::string granted = std::format("[{}]\n_k_friendly_name=Quelvo\n", kAppId);
    for (const auto& [id, keys] : approvals.shortcuts) granted += std::format("{0}={1},{1},Dictate\n", id, keys);
    home_.write(".config/kglobalshortcutsrc", granted);
    if (!approvals.layouts.empty())
      home_.write(".config/kxkbrc", std::format("[Layout]\nLayoutList={}\nUse=true\n", approvals.layouts));
  }

  if (late_portals) {
    const auto program = runtime_.write_script(std::format("{}/portals", kHeldServices), kHeldPortals);
    runtime_.write(std::format("{}/{}.service", kHeldServices, kPortalName),
                   std::format("[D-BUS Service]\nName={}\nExec={}\n", kPortalName, program.string()));
  }
  system_bus_ = start_bus(runtime_, "system", kSystemBus, "DBUS_SYSTEM_BUS_ADDRESS", variables_);
  session_bus_ = start_bus(runtime_, "session", kSessionBus, "DBUS_SESSION_BUS_ADDRESS", variables_);

  if (gnome) {
    run("dconf", {"write", "/org/gnome/settings-daemon/global-shortcuts/applications", std::format("['{}']", kAppId)});
    std::string granted;
    for (const auto& [id, keys] : approvals.shortcuts)
      granted += std::format("{}('{}', {{'shortcuts': <['{}']>, 'description': <'Dictate'>}})",
                             granted.empty() ? "" : ", ", id, keys);
    run("dconf", {"write", std::format("/org/gnome/settings-daemon/global-shortcuts/{}/shortcuts", kAppId),
                  std::format("@a(sa{{sv}}) [{}]", granted)});
    std::vector<std::string> arguments{"--headless", "--wayland", "--virtual-monitor", "1280x800"};
    if (!xwayland) arguments.emplace_back("--no-x11");
    compositor_process_ = start_logged(runtime_ / "desktop.log", "gnome-shell", std::move(arguments));
    await_shell();
  } else {
    // Its scripts print to its log only so.
    std::vector<std::string> arguments{"QT_LOGGING_RULES=js.debug=true",
                                       "kwin_wayland",
                                       "--virtual",
                                       "--width",
                                       "1280",
                                       "--height",
                                       "800",
                                       "--no-lockscreen"};
    if (xwayland) {
      // KWin tells its X11 display only to the programs that it starts.
      const auto teller = runtime_.write_script(
          "tell-display",
          std::format(
              R"(printf '%s\n' "$DISPLAY" "$XAUTHORITY" >{0}/x-display.partial && mv {0}/x-display.partial {0}/x-display)",
              runtime_.path().string()));
      arguments.insert(arguments.end(), {"--xwayland", teller.string()});
    }
    compositor_process_ = start_logged(runtime_ / "desktop.log", "env", std::move(arguments));
    if (!tq_test::eventually([&] { return fs::exists(runtime_ / "wayland-0"); }))
      tq_test::abandon("KWin did not start:\n" + log());
  }
  if (xwayland) await_xwayland();
  bus_ = tq_test::must(std::optional(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)));
  if (!late_portals) start_the_portals();
  if (gnome) {
    give_the_seat_a_keyboard();
  } else {
    // Qt's windows, the portal's dialogs among them, are accessible only once someone asks for it.
    run("gdbus", {"call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus", "--method",
                  "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled", "<true>"});
    // It is a portal's.
    if (!late_portals) start_the_tests_keyboard();
  }
}

void PortalDesktop::start_portals() {
  runtime_.write(std::format("{}/portals.allowed", kHeldServices), "");
  start_the_portals();
  // Its session ended with the last portals.
  if (compositor_ == Compositor::Kde) {
    keyboard_.reset();
    start_the_tests_keyboard();
  }
}

void PortalDesktop::stop_portals() const { end_owner_of(kPortalName); }

void PortalDesktop::stop_back_end() {
  end_owner_of(compositor_ == Compositor::Gnome ? kGnomeBackEnd : kKdeBackEnd);
  // Its session ended with it.
  if (compositor_ == Compositor::Kde) {
    keyboard_.reset();
    start_the_tests_keyboard();
  }
}

void PortalDesktop::end_owner_of(const char* name) const {
  GVariant* owner = g_dbus_connection_call_sync(
      bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionUnixProcessID",
      g_variant_new("(s)", name), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (!owner) tq_test::abandon(std::format("{} is not running", name));
  std::uint32_t pid = 0;
  g_variant_get(owner, "(u)", &pid);
  g_variant_unref(owner);
  ::kill(static_cast<pid_t>(pid), SIGTERM);
  const auto has_owner = [&] {
    GVariant* reply = g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                  nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    gboolean owned = TRUE;
    if (reply) g_variant_get(reply, "(b)", &owned);
    if (reply) g_variant_unref(reply);
    return owned == TRUE;
  };
  if (!tq_test::eventually([&] { return !has_owner(); })) tq_test::abandon(std::format("{} did not end", name));
}

PortalDesktop::~PortalDesktop() {
  if (testing::Test::HasFailure()) std::cerr << "The desktop wrote:\n" << log();
  if (bus_) g_object_unref(bus_);
}

void PortalDesktop::await_shell() const {
  if (!tq_test::eventually([] { return !shell_property("ShellVersion").empty(); }))
    tq_test::abandon("GNOME Shell did not start:\n" + log());
  // It starts in the overview, whose search field would take the keys, and its shortcuts work only outside it. Left
  // before the opening animation ends, it never finishes starting, and then no shortcut works at all.
  if (!tq_test::eventually([&] { return log().contains("GNOME Shell started at"); }))
    tq_test::abandon("GNOME Shell never finished starting:\n" + log());
  if (!tq_test::eventually([] {
        run("gdbus", {"call", "--session", "--dest", "org.gnome.Shell", "--object-path", "/org/gnome/Shell", "--method",
                      "org.freedesktop.DBus.Properties.Set", "org.gnome.Shell", "OverviewActive", "<false>"});
        return shell_property("OverviewActive").contains("false");
      }))
    tq_test::abandon("GNOME Shell stayed in its overview");
}

void PortalDesktop::await_xwayland() {
  std::string display, authority;
  const bool found = tq_test::eventually([&] {
    if (compositor_ == Compositor::Kde) {
      const std::string text = tq_base::read_file(runtime_ / "x-display").value_or("");
      const auto told = tq_base::split_lines(text);
      if (told.empty()) return false;
      display = told[0];
      authority = told.size() > 1 ? told[1] : "";
      return true;
    }
    // "Using public X11 display :1, (using :2 for managed services)"
    const std::string text = log();
    const std::string marker = "Using public X11 display ";
    const auto at = text.find(marker);
    if (at == std::string::npos) return false;
    const auto start = at + marker.size();
    display = text.substr(start, text.find_first_of(", \n", start) - start);
    for (const auto& entry : fs::directory_iterator(runtime_.path())) {
      if (entry.path().filename().string().starts_with(".mutter-Xwaylandauth.")) authority = entry.path().string();
    }
    return !authority.empty();
  });
  if (!found) tq_test::abandon("Xwayland did not start:\n" + log());
  variables_.emplace_back("DISPLAY", display);
  variables_.emplace_back("XAUTHORITY", authority.empty() ? std::nullopt : std::optional(authority));
}

void PortalDesktop::start_the_portals() const {
  // As a login does, so that the first call of the test, whose limit is the program's own, finds them running.
  GError* error = nullptr;
  GVariant* started = g_dbus_connection_call_sync(
      bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "StartServiceByName",
      g_variant_new("(su)", kPortalName, 0U), nullptr, G_DBUS_CALL_FLAGS_NONE, 180'000, nullptr, &error);
  if (!started) tq_test::abandon(std::format("the portals did not start: {}\n{}", error->message, log()));
  g_variant_unref(started);
}

void PortalDesktop::give_the_seat_a_keyboard() {
  GVariant* created =
      call(bus_, "/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop", "CreateSession", nullptr);
  const char* path = nullptr;
  g_variant_get(created, "(&o)", &path);
  keyboard_session_ = path;
  g_variant_unref(created);
  g_variant_unref(call(bus_, keyboard_session_.c_str(), kMutterSession, "Start", nullptr));
  // The keyboard joins the seat at its first key.
  constexpr unsigned kShift = 0xffe1;
  for (const bool down : {true, false})
    g_variant_unref(call(bus_, keyboard_session_.c_str(), kMutterSession, "NotifyKeyboardKeysym",
                         g_variant_new("(ub)", kShift, down)));
}

void PortalDesktop::start_the_tests_keyboard() {
  const std::string token = "quelvorigkeyboard";
  grant_remote_desktop(compositor_, kRigKeyboardId, token, false);
  keyboard_ =
      tq_desktop_rig::start({.program = "python3", .arguments = {"-c", kPortalKeyboard, kRigKeyboardId, token}});
  if (tq_desktop_rig::read_line(*keyboard_) != "ready") tq_test::abandon("the test's keyboard did not start");
}

void PortalDesktop::press(const std::vector<unsigned>& keys) const {
  if (keyboard_) return send(keys, '+');
  for (const unsigned key : keys)
    g_variant_unref(call(bus_, keyboard_session_.c_str(), kMutterSession, "NotifyKeyboardKeycode",
                         g_variant_new("(ub)", key, TRUE)));
}

void PortalDesktop::release(const std::vector<unsigned>& keys) const {
  if (keyboard_) return send(keys, '-');
  for (const unsigned key : keys)
    g_variant_unref(call(bus_, keyboard_session_.c_str(), kMutterSession, "NotifyKeyboardKeycode",
                         g_variant_new("(ub)", key, FALSE)));
}

void PortalDesktop::send(const std::vector<unsigned>& keys, char direction) const {
  std::string line;
  for (const unsigned key : keys) line += std::format("{}{} ", direction, key);
  tq_test::must(keyboard_->write_input(line + "\n"));
  if (tq_desktop_rig::read_line(*keyboard_) != "sent") tq_test::abandon("the test's keyboard failed");
}

void PortalDesktop::switch_layout(int index) const {
  const std::vector<std::string> call{"call",          "--session", "--dest",  "org.kde.keyboard",
                                      "--object-path", "/Layouts",  "--method"};
  const auto ask = [&](std::vector<std::string> method) {
    auto arguments = call;
    arguments.append_range(method);
    return tq_desktop_rig::try_run("gdbus", arguments);
  };
  ask({"org.kde.KeyboardLayouts.setLayout", std::format("uint32 {}", index)});
  if (!tq_test::eventually(
          [&] { return ask({"org.kde.KeyboardLayouts.getLayout"}) == std::format("(uint32 {},)\n", index); }))
    tq_test::abandon("KWin did not switch the layout:\n" + log());
}

void PortalDesktop::let_see_kwins_windows() const {
  // KWin knows a client by its executable, and reads the desktop files a moment after they change: a probe's entry,
  // written with ours, tells when.
  const auto entry = [&](std::string_view name, const fs::path& program) {
    home_.write(std::format(".local/share/applications/{}.desktop", name),
                std::format("[Desktop Entry]\nType=Application\nName={}\nExec={}\nNoDisplay=true\n"
                            "X-KDE-Wayland-Interfaces=org_kde_plasma_window_management\n",
                            name, program.string()));
  };
  entry("quelvo-rig-tests", fs::read_symlink("/proc/self/exe"));
  entry("quelvo-rig-probe", "/usr/bin/wayland-info");
  if (!tq_test::eventually(
          [] { return try_run("wayland-info", {}).value_or("").contains("'org_kde_plasma_window_management'"); }))
    tq_test::abandon("KWin never offered its list of windows");
}

std::string PortalDesktop::allow_remote_desktop(std::string_view name) const {
  const std::string token = "quelvorig" + std::to_string(::getpid()) + std::string(name);
  grant_remote_desktop(compositor_, kAppId, token, true);
  return token;
}

void PortalDesktop::activate(const std::string& application, const std::string& control,
                             const std::string& role) const {
  run("python3", {"-c", kActivate, application, control, role, "60"});
}

bool PortalDesktop::try_activate(const std::string& application, const std::string& control, const std::string& role,
                                 std::chrono::seconds patience) const {
  return try_run("python3", {"-c", kActivate, application, control, role, std::to_string(patience.count())})
      .has_value();
}

std::set<std::string> PortalDesktop::back_end_session_owners(bool rigs_own) const {
  const std::string sessions = "/org/freedesktop/portal/desktop/session/";
  const std::string listed =
      run("gdbus", {"introspect", "--session", "--dest", compositor_ == Compositor::Gnome ? kGnomeBackEnd : kKdeBackEnd,
                    "--object-path", sessions.substr(0, sessions.size() - 1), "--recurse", "--only-properties"});
  std::set<std::string> owners;
  std::istringstream lines(listed);
  for (std::string line; std::getline(lines, line);) {
    // "node /org/freedesktop/portal/desktop/session/1_64/quelvo0 {"
    const auto at = line.find("node ");
    if (at == std::string::npos) continue;
    std::string_view path = std::string_view(line).substr(at + 5);
    path = path.substr(0, path.find(' '));
    if (!path.starts_with(sessions)) continue;
    path.remove_prefix(sessions.size());
    const auto slash = path.find('/');
    if (slash != std::string_view::npos && (path.substr(slash + 1) == kRigKeyboardSession) == rigs_own)
      owners.emplace(path.substr(0, slash));
  }
  return owners;
}

std::vector<std::string> PortalDesktop::windows() const {
  std::vector<std::string> windows;
  for (const auto line : tq_base::split_lines(run("python3", {"-c", kWindows})))
    if (!line.empty()) windows.emplace_back(line);
  return windows;
}

std::string PortalDesktop::focused_text() const { return run("python3", {"-c", kFocusedText}); }

std::vector<KwinWindow> PortalDesktop::kwin_windows() const {
  const std::string name = std::format("quelvo-rig-windows-{}", ++scripts_run_);
  const auto script = runtime_.write(name + ".js", std::format("const marker = '{}';{}", name, kKwinWindows));
  const auto kwin = [](const std::vector<std::string>& call) {
    std::vector<std::string> arguments{"call",          "--session",  "--dest",  "org.kde.KWin",
                                       "--object-path", "/Scripting", "--method"};
    arguments.insert(arguments.end(), call.begin(), call.end());
    return run("gdbus", arguments);
  };
  kwin({"org.kde.kwin.Scripting.loadScript", script.string(), name});
  kwin({"org.kde.kwin.Scripting.start"});
  const std::string marker = name + " ";
  std::string printed;
  if (!tq_test::eventually([&] {
        const std::string text = log();
        const auto at = text.find(marker);
        if (at == std::string::npos) return false;
        printed = text.substr(at + marker.size(), text.find('\n', at) - at - marker.size());
        return true;
      }))
    tq_test::abandon("KWin did not run the script:\n" + log());
  kwin({"org.kde.kwin.Scripting.unloadScript", name});
  std::vector<KwinWindow> windows;
  for (const auto& window : tq_test::json(printed).items()) {
    windows.push_back({.pid = static_cast<int>(window["pid"].as_i64().value_or(0)),
                       .layer = static_cast<int>(window["layer"].as_i64().value_or(-1)),
                       .wants_input = window["wantsInput"].as_bool().value_or(true),
                       .is_active = window["active"].as_bool().value_or(false),
                       .height = static_cast<int>(window["height"].as_i64().value_or(0))});
  }
  return windows;
}

std::string PortalDesktop::log() const { return tq_base::read_file(runtime_ / "desktop.log").value_or(""); }

WaylandEditor::WaylandEditor(const std::string& text, bool accessible, const std::string& app_id,
                             const std::string& title)
    : process_(
          tq_desktop_rig::start({.program = TQ_TARGET_PROGRAM,
                                 .arguments = {"0", app_id, title, text},
                                 .environment = {{"LC_ALL", "C.UTF-8"}, {"NO_AT_BRIDGE", accessible ? "0" : "1"}}})) {
  if (!tq_test::eventually([&] { return has_focus(); })) tq_test::abandon("the editor never got the focus");
}

std::string WaylandEditor::ask(const std::string& request) {
  tq_test::must(process_->write_input(request + "\n"));
  return std::string(*tq_test::json(tq_desktop_rig::read_line(*process_)).as_string());
}

std::string WaylandEditor::text() { return ask("text"); }

void WaylandEditor::copy() { static_cast<void>(ask("copy")); }

std::string WaylandEditor::await_text_containing(std::string_view expected) {
  std::string latest;
  static_cast<void>(tq_test::eventually([&] { return (latest = text()).contains(expected); }));
  return latest;
}

QuietWindow::QuietWindow(Field field, const std::string& text, Telling telling)
    : process_(
          tq_desktop_rig::start({.program = TQ_QUIET_WINDOW_PROGRAM,
                                 .arguments = {field == Field::Password ? "password" : "editor", text,
                                               telling == Telling::OnlyLeaving ? "tells-when-left" : "tells-nothing"},
                                 .environment = {{"LC_ALL", "C.UTF-8"}}})) {
  if (!tq_test::eventually([&] { return has_focus(); })) tq_test::abandon("the quiet window never got the focus");
}

std::string QuietWindow::ask(const std::string& request) {
  tq_test::must(process_->write_input(request + "\n"));
  return std::string(*tq_test::json(tq_desktop_rig::read_line(*process_)).as_string());
}

}  // namespace tq_portal_rig
