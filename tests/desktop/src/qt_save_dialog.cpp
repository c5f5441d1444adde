#include "tq_desktop_rig/qt_save_dialog.hpp"

#include "tq_base/files.hpp"
#include "tq_base/strings.hpp"
#include "tq_test/check.hpp"

namespace tq_desktop_rig {
namespace {

constexpr const char* kPortal = "org.freedesktop.impl.portal.desktop.kde";

std::string percent_decoded(std::string_view text) {
  std::string bytes;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '%' && at + 2 < text.size()) {
      bytes += static_cast<char>(std::stoi(std::string(text.substr(at + 1, 2)), nullptr, 16));
      at += 2;
    } else {
      bytes += text[at];
    }
  }
  return bytes;
}

std::string portal_program() {
  const std::string service =
      tq_test::must(tq_base::read_file(std::string("/usr/share/dbus-1/services/") + kPortal + ".service"));
  for (const auto line : tq_base::split_lines(service)) {
    if (line.starts_with("Exec=")) return std::string(line.substr(5));
  }
  tq_test::abandon("the KDE portal's service names no program");
}

}  // namespace

QtSaveDialog::QtSaveDialog()
    : portal_(start({.program = portal_program(), .environment = {{"QT_QPA_PLATFORM", "wayland"}}})) {
  if (!tq_test::eventually([] {
        return try_run("gdbus", {"introspect", "--session", "--dest", kPortal, "--object-path",
                                 "/org/freedesktop/portal/desktop"})
            .has_value();
      }))
    tq_test::abandon("the portal did not start");
  // Answered only when the dialog closes.
  request_ =
      start({.program = "gdbus",
             .arguments = {"call", "--session", "--dest", kPortal, "--object-path", "/org/freedesktop/portal/desktop",
                           "--method", "org.freedesktop.impl.portal.FileChooser.SaveFile", "/app/quelvo/test/save",
                           "app.quelvo.desktop", "", "Save", "{}"}});
}

std::string QtSaveDialog::save(Compositor& compositor) {
  compositor.tap({"Return"});
  const std::string answer = read_line(*request_);
  const auto uri = answer.find("'file://");
  if (uri == std::string::npos) tq_test::abandon("the dialog chose no file: " + answer);
  const auto end = answer.find('\'', uri + 1);
  const std::string path = answer.substr(uri + 1, end - uri - 1);
  return percent_decoded(path.substr(path.rfind('/') + 1));
}

}  // namespace tq_desktop_rig
