#include "hub.hpp"

#include <format>

#include "tq_base/environment.hpp"

namespace tq_e2e {
namespace {

using tq_test::must;

// WebDriver's names for an element and for keys.
constexpr std::string_view kElement = "element-6066-11e4-a52e-4f735466cecf";
constexpr std::string_view kTab = "\uE004", kBackspace = "\uE003", kEnter = "\uE007";

std::string string_of(const Json& json) { return std::string(must(json.as_string())); }

}  // namespace

Hub::Hub() { app.evaluate(must(tq_base::read_file(TQ_PAGE_SCRIPT))); }

void Hub::TearDown() {
  // Lines arrive in order, and this one also shows that we would have seen the others.
  app.evaluate("console.error('the end')");
  ASSERT_TRUE(tq_test::eventually([&] { return app.program().errors().contains("the end"); }));
  const std::string written = app.program().errors();
  EXPECT_EQ(written.find("CONSOLE"), written.rfind("CONSOLE"));
  // A sanitizer build's report of a race goes on running, and the program is never asked how it ended.
  EXPECT_FALSE(written.contains("Sanitizer:")) << written;
}

void Hub::press(const std::string& control) {
  use("focus", {control});
  tap_keys(kEnter);
}

void Hub::point_at(const std::string& control) {
  use("find", {control});
  const Json middle = app.evaluate(R"(const box = page.control(args[0]).getBoundingClientRect();
                                      return [Math.round(box.x + box.width / 2), Math.round(box.y + box.height / 2)];)",
                                   {control});
  const std::string window = tq_desktop_rig::run("xdotool", {"search", "--onlyvisible", "--name", "^Quelvo$"});
  const auto coordinate = [&](std::size_t at) { return std::to_string(must(middle.items()[at].as_i64())); };
  tq_desktop_rig::run("xdotool",
                      {"mousemove", "--window", window.substr(0, window.find('\n')), coordinate(0), coordinate(1)});
}

void Hub::click_pointer(int clicks) {
  tq_desktop_rig::run("xdotool", {"click", "--repeat", std::to_string(clicks), "--delay", "250", "1"});
}

void Hub::type(const std::string& field, const std::string& text) {
  use("selectText", {field});
  tap_keys(std::string(kBackspace) + text);
  await(std::format("'{}' in '{}'", text, field), [&] { return value_of(field) == text; });
}

void Hub::choose(const std::string& list, const std::string& option) { use("choose", {list, option}); }

std::string Hub::value_of(const std::string& field) {
  return string_of(app.evaluate("return page.control(args[0]).value", {field}));
}

void Hub::await_text(const std::string& text, const std::string& region) {
  await(std::format("the text '{}'", text), [&] { return text_of(region).contains(text); });
}

void Hub::await_no_text(const std::string& text) {
  await(std::format("the text '{}' to go", text), [&] { return !text_of("").contains(text); });
}

void Hub::inspect(const std::string& picture_name) {
  SCOPED_TRACE(picture_name);
  expect_tab_reaches_every_control();
  expect_fits(picture_name);
}

void Hub::expect_fits(const std::string& picture_name) {
  SCOPED_TRACE(picture_name);
  for (const auto& [width, height] : {std::pair{800, 600}, {1180, 800}}) {
    resize(width, height);
    // The window has its new size before the page has laid itself out again: a fault that stays is a fault.
    Json faults;
    (void)tq_test::eventually([&] {
      faults = app.evaluate("scrollTo(0, 0); return page.faults()");
      return faults == Json::array();
    });
    EXPECT_EQ(faults, Json::array());
    keep_pictures(std::format("{}-{}", picture_name, width));
  }
}

void Hub::use(const std::string& action, const Json::Array& arguments) {
  await(Json::array(arguments).dump(),
        [&] { return app.evaluate(std::format("return page.{}(...args)", action), arguments) == true; });
}

void Hub::tap_keys(std::string_view keys) {
  const Json focused = app.request("GET", "/element/active");
  app.request("POST", std::format("/element/{}/value", string_of(focused[kElement])), Json::object({{"text", keys}}));
}

std::string Hub::text_of(const std::string& region) {
  return string_of(app.evaluate("return page.text(args[0])", {region}));
}

void Hub::await(const std::string& what, const std::function<bool()>& condition) {
  if (!tq_test::eventually(condition))
    tq_test::abandon(std::format("gave up waiting for {} in:\n{}", what, text_of("")));
}

void Hub::expect_tab_reaches_every_control() {
  Json unreached;
  // A control that appears during the walk, as an answer comes in, takes up one of its presses.
  EXPECT_TRUE(tq_test::eventually([&] {
    std::string tabs;
    for (auto left = must(app.evaluate("return page.startWalk()").as_i64()); left > 0; --left) tabs += kTab;
    tap_keys(tabs);
    unreached = app.evaluate("document.activeElement.blur(); return page.unreached()");
    return unreached == Json::array();
  })) << unreached.dump();
}

void Hub::resize(int width, int height) {
  tq_desktop_rig::run("xdotool", {"search", "--onlyvisible", "--name", "^Quelvo$", "windowsize", std::to_string(width),
                                  std::to_string(height)});
  await("the new size",
        [&] { return app.evaluate("return [innerWidth, innerHeight]") == Json::array({width, height}); });
}

void Hub::keep_pictures(const std::string& name) {
  const auto folder = tq_base::environment_variable("QUELVO_SCREENSHOTS");
  if (!folder) return;
  for (const char* theme : {"light", "dark"}) {
    app.evaluate(R"(page.control("Toggle dark or light theme").click();
                    await new Promise((resolve) => setTimeout(resolve, 300));)");
    tq_desktop_rig::run("sh", {"-c", R"(base64 --decode >"$0")", std::format("{}/{}-{}.png", *folder, name, theme)},
                        string_of(app.request("GET", "/screenshot")));
  }
}

}  // namespace tq_e2e
