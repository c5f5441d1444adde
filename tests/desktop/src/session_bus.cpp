#include "tq_desktop_rig/session_bus.hpp"

#include <format>

#include "tq_base/strings.hpp"

namespace tq_desktop_rig {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view configuration = R"(<busconfig>
  <type>session</type>
  <listen>unix:path={0}/bus</listen>
  <servicedir>{0}</servicedir>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>)";

Process start_daemon(const tq_test::TempDir& folder, Accessibility accessibility) {
  if (accessibility == Accessibility::Present) {
    fs::copy("/usr/share/dbus-1/services/org.a11y.Bus.service", folder.path());
  }
  const std::string file = folder.write("bus.conf", std::format(configuration, folder.path().string()));
  return start({.program = "dbus-daemon",
                .arguments = {"--nofork", "--print-address", "--config-file", file},
                .environment = {{"XDG_RUNTIME_DIR", folder.path()}}});
}

}  // namespace

SessionBus::SessionBus(Accessibility accessibility)
    : daemon_(start_daemon(folder_, accessibility)), address_("DBUS_SESSION_BUS_ADDRESS", read_line(*daemon_)) {
  // Started now, it cannot be too slow for the time limits of whoever asks first.
  if (accessibility == Accessibility::Present) {
    run("gdbus", {"call", "--address", accessibility_bus_address(), "--dest", "org.a11y.atspi.Registry",
                  "--object-path", "/", "--method", "org.freedesktop.DBus.Peer.Ping"});
  }
}

void SessionBus::set_screen_reader_running(bool running) const {
  run("gsettings", {"set", "org.gnome.desktop.a11y.applications", "screen-reader-enabled", running ? "true" : "false"});
}

std::string SessionBus::accessibility_bus_address() const {
  const auto reply = run("gdbus", {"call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                                   "--method", "org.a11y.Bus.GetAddress"});
  return std::string(tq_base::split(reply, '\'').at(1));
}

}  // namespace tq_desktop_rig
