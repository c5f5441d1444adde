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

// Quelvo starts first, as at login, so that the desktop's accessibility is on when the browser starts.
class WaylandBrowserDictation : public testing::Test, protected WaylandUserDesktop {
 protected:
  void SetUp() override {
    app.emplace(std::vector<std::string>{"--autostart"});
    app->collect(kResult);
  }

  const Sound words = speech(clear_sentence);
  std::optional<DrivenApp> app;
};

TEST_F(WaylandBrowserDictation, APageGetsTheSentencePastedAndTheClipboardComesBack) {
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
  BrowserPage browser({.field = Field::Password, .tree_kept_open = true});
  dictate(words);
  const Json result = app->next_event(kResult);
  EXPECT_THAT(result["paste_error"].dump(), HasSubstr("password"));
  EXPECT_EQ(result["dictation"]["persisted"], false);
  EXPECT_EQ(browser.password(), "");
  EXPECT_EQ(app->ok("list_history"), Json::array());
}

}  // namespace
}  // namespace tq_e2e
