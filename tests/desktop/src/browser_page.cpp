#include "tq_desktop_rig/browser_page.hpp"

#include <cctype>
#include <format>

#include "tq_desktop_rig/compositor.hpp"
#include "tq_test/check.hpp"

namespace tq_desktop_rig {
namespace {

// The title is the only thing of the page that the compositor tells, and it needs no accessibility tree.
constexpr std::string_view page = R"(<!doctype html>
<meta charset="utf-8">
<title>Draft</title>
<textarea id="note"></textarea>
<input id="secret" type="password">
<script>
  const show = () => {
    const state = {page: location.pathname, focus: document.activeElement.id, page_focused: document.hasFocus(),
                   note: note.value, secret: secret.value};
    document.title = decodeURIComponent(location.search.slice(1)) + JSON.stringify(state);
  };
  for (const field of [note, secret]) {
    field.addEventListener('input', show);
    field.addEventListener('focus', show);
  }
  window.addEventListener('focus', show);
  (location.hash === '#secret' ? secret : note).focus();
  show();
</script>
)";

std::string percent_encoded(std::string_view text) {
  std::string encoded;
  for (const unsigned char byte : text) {
    encoded += std::isalnum(byte) ? std::string(1, static_cast<char>(byte)) : std::format("%{:02X}", byte);
  }
  return encoded;
}

tq_base::Command command_for(const BrowserOptions& options, const std::string& page_file,
                             const tq_test::TempDir& folder) {
  // A network namespace of its own holds only the loopback device.
  std::vector<std::string> arguments{"--unshare-user", "--unshare-net",     "--bind", "/", "/", "--dev-bind", "/dev",
                                     "/dev",           "--die-with-parent", "--"};
  arguments.insert(arguments.end(),
                   {"chromium", options.on_xwayland ? "--ozone-platform=x11" : "--ozone-platform=wayland",
                    "--user-data-dir=" + (folder / "profile").string(), "--no-first-run", "--no-default-browser-check",
                    "--password-store=basic", "--disable-background-networking", "--disable-component-update"});
  if (options.tree_kept_open) arguments.emplace_back("--force-renderer-accessibility");
  arguments.push_back(std::format("file://{}?{}#{}", page_file, percent_encoded(options.title),
                                  options.field == Field::Password ? "secret" : "note"));
  // Its lock's socket would outlive it in the shared temporary folder.
  return {.program = "bwrap",
          .arguments = std::move(arguments),
          .environment = {{"LC_ALL", "C.UTF-8"}, {"TMPDIR", folder.path().string()}}};
}

}  // namespace

BrowserPage::BrowserPage(const BrowserOptions& options)
    : page_file_(folder_.write("page.html", page).string()),
      sandbox_(start(command_for(options, page_file_, folder_))) {
  const std::string wanted = options.field == Field::Password ? "secret" : "note";
  // An earlier browser's window may linger for a moment.
  const auto is_ready = [&] {
    const auto window = focused_wayland_window();
    if (!window || !window->title.contains(page_file_)) return false;
    pid_ = window->pid;
    const Fields shown = fields();
    return shown.page == page_file_ && shown.page_focused && shown.focus == wanted;
  };
  if (!tq_test::eventually(is_ready)) tq_test::abandon("the browser never showed its page with the field focused");
}

BrowserPage::Fields BrowserPage::fields() const {
  const auto window = wayland_window_of(pid_);
  if (!window) tq_test::abandon("the browser's window has gone");
  // "{…} - Chromium"
  const std::string& title = window->title;
  const auto start = title.find('{');
  const auto json = tq_test::json(title.substr(start, title.rfind('}') + 1 - start));
  return {.page = std::string(json["page"].as_string().value_or("")),
          .focus = std::string(json["focus"].as_string().value_or("")),
          .note = std::string(json["note"].as_string().value_or("")),
          .secret = std::string(json["secret"].as_string().value_or("")),
          .page_focused = json["page_focused"].as_bool().value_or(false)};
}

std::string BrowserPage::await_text(std::string_view expected) const {
  std::string latest;
  (void)tq_test::eventually([&] { return (latest = text()) == expected; });
  return latest;
}

}  // namespace tq_desktop_rig
