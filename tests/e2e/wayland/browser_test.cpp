#include <gmock/gmock.h>

#include "tq_desktop_rig/browser_page.hpp"
#include "tq_e2e/user_desktop.hpp"
#include "tq_test/check.hpp"

namespace tq_e2e {
namespace {

using namespace tq_desktop_rig;
using testing::HasSubstr;
using tq_test::eventually;

constexpr std::string_view kResult = "tq://dictation-result";
constexpr std::string_view kWritten = "Please send me the report by friday.";

bool desktop_accessibility_is_on() {
  return try_run("gdbus", {"call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus", "--method",
                           "org.freedesktop.DBus.Properties.Get", "org.a11y.Status", "IsEnabled"}) == "(<true>,)\n";
}

// Quelvo starts first, as at login. The browser loads its accessibility only if the desktop's is on when it starts,
// which Quelvo sees to.
class WaylandBrowserDictation : public testing::Test, protected WaylandUserDesktop {
 protected:
  void start() {
    app.emplace(std::vector<std::string>{"--autostart"});
    app->collect(kResult);
    if (!eventually(desktop_accessibility_is_on)) tq_test::abandon("Quelvo never switched accessibility on");
  }

  const Sound words = speech(clear_sentence);
  std::optional<DrivenApp> app;
};

TEST_F(WaylandBrowserDictation, APageGetsTheSentencePastedAndTheClipboardComesBack) {
  start();
  compositor.copy("mine");
  for (const bool tree_kept_open : {false, true}) {
    SCOPED_TRACE(tree_kept_open ? "with the page's accessibility tree" : "as the browser starts by itself");
    BrowserPage browser({.tree_kept_open = tree_kept_open});
    dictate(words);
    const Json result = app->next_event(kResult);
    EXPECT_EQ(result["pasted"], true);
    EXPECT_EQ(result["dictation"]["record"]["app_bundle_id"], "com.google.chrome");
    EXPECT_THAT(browser.await_text(kWritten), HasSubstr(kWritten));
    EXPECT_TRUE(eventually([&] { return compositor.clipboard() == "mine"; }));
  }
}

TEST_F(WaylandBrowserDictation, APagesPasswordFieldGetsNothingAndNothingIsStored) {
  start();
  BrowserPage browser({.field = Field::Password, .tree_kept_open = true});
  dictate(words);
  const Json result = app->next_event(kResult);
  EXPECT_THAT(result["paste_error"].dump(), HasSubstr("password"));
  EXPECT_EQ(result["dictation"]["persisted"], false);
  EXPECT_EQ(browser.password(), "");
  EXPECT_EQ(app->ok("list_history"), Json::array());
}

// The compositor names an X11 window by its class.
TEST_F(WaylandBrowserDictation, AnX11BrowserUnderXwaylandIsKnownByItsWindowClassAndItsPasswordFieldGetsNothing) {
  start();
  compositor.copy("mine");
  {
    BrowserPage browser({.tree_kept_open = true, .on_xwayland = true});
    dictate(words);
    const Json result = app->next_event(kResult);
    EXPECT_EQ(result["pasted"], true);
    const Json& context = result["dictation"]["inspection"]["security_context"];
    EXPECT_EQ(context["app_name"], "Chromium");
    EXPECT_EQ(context["bundle_id"], "com.google.chrome");
    EXPECT_THAT(browser.await_text(kWritten), HasSubstr(kWritten));
    EXPECT_TRUE(eventually([&] { return compositor.clipboard() == "mine"; }));
  }
  BrowserPage browser({.field = Field::Password, .tree_kept_open = true, .on_xwayland = true});
  dictate(words);
  const Json result = app->next_event(kResult);
  EXPECT_THAT(result["paste_error"].dump(), HasSubstr("password"));
  EXPECT_EQ(result["dictation"]["persisted"], false);
  EXPECT_EQ(browser.password(), "");
  EXPECT_EQ(browser.text(), "");
}

// As on GNOME and KDE, whose compositors name no window: the browser's process and its accessible must.
TEST_F(WaylandBrowserDictation, WithoutTheCompositorsWindowListTheProcessNamesTheBrowserAndItsTitleGuardsABank) {
  HiddenGlobal window_list("zwlr_foreign_toplevel_manager_v1");
  start();
  const tq_test::ScopedVariable browsers_display("WAYLAND_DISPLAY", window_list.compositor_display());
  BrowserPage bank({.title = "Chase Online Banking ", .tree_kept_open = true});
  dictate(words);
  const Json result = app->next_event(kResult);
  const Json& context = result["dictation"]["inspection"]["security_context"];
  EXPECT_EQ(context["bundle_id"], "com.google.chrome");
  EXPECT_THAT(context["window_title"].dump(), HasSubstr("Chase Online Banking"));
  EXPECT_EQ(result["dictation"]["record"]["guard_decision"]["reason"], "banking_or_auth_context");
  EXPECT_EQ(result["dictation"]["persisted"], false);
  // The rule keeps the page unread and the words out of the history; what the user says there is still typed.
  EXPECT_THAT(bank.await_text(kWritten), HasSubstr(kWritten));
}

}  // namespace
}  // namespace tq_e2e
