#pragma once

#include "tq_desktop_rig/programs.hpp"
#include "tq_desktop_rig/target_app.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_desktop_rig {

struct BrowserOptions {
  /// `TextArea` or `Password`: the field of the page that has the focus.
  Field field = Field::TextArea;
  /// What the page's title starts with. The rest tells the fields' state.
  std::string title;
  /// Started as a user who wants the pages' accessibility tree, with the flag that opens it. Otherwise the browser
  /// shows only its windows. Either way, only if the desktop's accessibility was on when it started.
  bool tree_kept_open = false;
  /// An X11 application under Xwayland, rather than a Wayland one.
  bool on_xwayland = false;
};

/// Chromium on its Wayland back end or under Xwayland, where a `Compositor` runs, with a fresh profile and a local page
/// that holds a text area and a password field. It has no network: it would otherwise call its vendor's servers.
class BrowserPage {
 public:
  /// Returns once the page has loaded and its field has the keyboard's focus.
  explicit BrowserPage(const BrowserOptions& options = {});

  /// What the text area and the password field hold, as the page tells its window's title.
  std::string text() const { return fields().note; }
  std::string password() const { return fields().secret; }
  /// Waits for the text area to hold `expected`, and gives what it holds then.
  std::string await_text(std::string_view expected) const;

  /// The browser's own process, whose window it is.
  int pid() const { return pid_; }

 private:
  struct Fields {
    std::string page, focus, note, secret;
    bool page_focused = false;
  };
  Fields fields() const;

  tq_test::TempDir folder_;
  const std::string page_file_;
  Process sandbox_;
  int pid_ = 0;
};

}  // namespace tq_desktop_rig
