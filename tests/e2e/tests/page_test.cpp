#include <gmock/gmock.h>

#include <csignal>

#include "tq_e2e/user_desktop.hpp"
#include "tq_test/check.hpp"

namespace tq_e2e {
namespace {

using testing::HasSubstr;
using tq_test::error_text;
using tq_test::eventually;

class RealPage : public testing::Test, protected UserDesktop {
 protected:
  std::optional<DrivenApp> app{std::in_place};
};

TEST_F(RealPage, ItShowsTheHubInASecureContextAndKeepsItsStorageAcrossARestart) {
  EXPECT_EQ(app->ok("get_health")["status"], "ok");
  EXPECT_EQ(error_text(app->call("no_such_thing")), "Command no_such_thing not found");
  EXPECT_EQ(app->evaluate("return isSecureContext && !!navigator.clipboard && !!crypto.randomUUID"), true);
  EXPECT_TRUE(
      eventually([&] { return app->evaluate("return document.body.innerText").dump().contains("PocketSphinx"); }));
  screen.keep_screenshot("hub");

  app->evaluate("localStorage.setItem('tarnwick.theme', 'light')");
  const int group = app->program().pid();
  EXPECT_EQ(app->program().end_by(SIGTERM), "exit status: 0");
  // The web view's storage process writes the page's storage as it ends, after Quelvo; ending the test's program
  // kills what is left of its group.
  EXPECT_TRUE(eventually([&] { return processes_of(group).empty(); }));
  app.emplace();
  EXPECT_EQ(app->evaluate("return localStorage.getItem('tarnwick.theme')"), "light");
}

TEST_F(RealPage, ItCannotLeaveRunInlineScriptOrReachTheNetwork) {
  const tq_test::LoopbackServer outside(
      tq_test::WireReply{.body = "<title>Outside</title>", .content_type = "text/html"});
  const Json blocked = app->evaluate(R"(
      const violation = (attempt) => new Promise((resolve) => {
        addEventListener("securitypolicyviolation", (event) => resolve(event.effectiveDirective), { once: true });
        attempt();
      });
      const add = (tag, fields) => document.body.appendChild(Object.assign(document.createElement(tag), fields));
      return [
        await violation(() => add("script", { textContent: "window.ran = true" })),
        await violation(() => fetch(args[0]).catch(() => {})),
        await violation(() => add("img", { src: args[0] })),
        window.ran ?? false,
      ];)",
                                     {outside.url().text()});
  EXPECT_EQ(blocked, tq_test::json(R"(["script-src-elem", "connect-src", "img-src", false])"));

  app->evaluate("window.stayed = true");
  for (const std::string& address : {std::string(outside.url().text()), {"file:///etc/passwd"}, {"about:blank"}}) {
    // The host has decided on the navigation by the time it has answered two later calls.
    app->evaluate(R"(open(args[0]);
                     location.href = args[0];
                     await new Promise((resolve) => setTimeout(resolve));
                     for (const round of [1, 2]) await __QUELVO__.invoke("get_health", {});)",
                  {address});
    EXPECT_EQ(app->evaluate("return window.stayed && location.href"), "quelvo://hub/index.html");
  }
  EXPECT_THAT(outside.requests(), testing::IsEmpty());
}

TEST_F(RealPage, ItOpensOnlyWhatTheScopeAllowsAndCannotHideItsWindow) {
  const auto browser = home.write_script("browser", "echo \"$1\" >>\"$HOME/opened\"");
  home.write(".local/share/applications/browser.desktop",
             "[Desktop Entry]\nType=Application\nName=Browser\nExec=" + browser.string() + " %u\n");
  home.write(".config/mimeapps.list",
             "[Default Applications]\nx-scheme-handler/https=browser.desktop\nx-scheme-handler/ssh=browser.desktop\n");

  EXPECT_THAT(error_text(app->call("plugin:opener|open_url", R"({"url": "ssh://host"})")), HasSubstr("Only web"));
  app->ok("plugin:opener|open_url", R"({"url": "https://example.com/a"})");
  EXPECT_TRUE(eventually([&] { return tq_base::read_file(home / "opened") == "https://example.com/a\n"; }));

  EXPECT_EQ(app->evaluate("return __QUELVO__.hideWindow().catch((refusal) => refusal)"),
            "Command plugin:window|hide not allowed by ACL");
  EXPECT_TRUE(screen.find_window("Quelvo"));
}

}  // namespace
}  // namespace tq_e2e
