#include "tq_e2e/driven_app.hpp"

#include <format>

#include "tq_test/check.hpp"

namespace tq_e2e {
namespace {

using tq_test::must;

void await(const std::string& what, const std::function<bool()>& condition) {
  if (!tq_test::eventually(condition)) tq_test::abandon("gave up waiting for " + what);
}

void await_listener(const std::string& address) {
  await(address, [&] { return !tq_desktop_rig::run("ss", {"-Hltn", "src", address}).empty(); });
}

}  // namespace

DrivenApp::DrivenApp(std::vector<std::string> arguments)
    : inspector_address_("127.0.0.1:" + inspector_port_.number()),
      program_(std::move(arguments), {{"WEBKIT_INSPECTOR_SERVER", inspector_address_}},
               tq_test::built_program("Quelvo-driven")),
      driver_(tq_desktop_rig::start(
          {.program = "WebKitWebDriver",
           .arguments = {"--host=127.0.0.1", "--port=" + driver_port_.number(), "--target=" + inspector_address_}})),
      session_url_(std::format("http://127.0.0.1:{}/session", driver_port_.number())) {
  await_listener("127.0.0.1:" + driver_port_.number());
  await_listener(inspector_address_);
  const Json session = request("POST", "", tq_test::json(R"({"capabilities": {}})"));
  session_url_ += std::format("/{}", must(session["sessionId"].as_string()));
  await("the Hub", [&] { return request("GET", "/title") == "Quelvo Hub"; });
  ok("get_health");
}

Json DrivenApp::request(const std::string& method, const std::string& path, const Json& body) {
  const Json answer = tq_test::json(tq_desktop_rig::run(
      "curl", {"--silent", "--show-error", "--request", method, "--json", "@-", session_url_ + path}, body.dump()));
  if (answer["value"].find("stacktrace")) tq_test::abandon(std::format("WebDriver {}: {}", path, answer.dump()));
  return answer["value"];
}

Json DrivenApp::evaluate(const std::string& body, Json::Array arguments) {
  // As text, which keeps the integers that the driver would turn into fractions.
  const std::string script = std::format(
      "return (async (...args) => {{ {} }})(...JSON.parse(arguments[0])).then((value) => "
      "JSON.stringify(value ?? null));",
      body);
  const Json answer =
      request("POST", "/execute/sync",
              Json::object({{"script", script}, {"args", Json::array({Json::array(std::move(arguments)).dump()})}}));
  return tq_test::json(must(answer.as_string()));
}

tq_base::Result<Json, std::string> DrivenApp::call(std::string_view command, std::string_view arguments) {
  const Json answer = evaluate("return __QUELVO__.invoke(...args).then((ok) => ({ ok }), (error) => ({ error }));",
                               {command, tq_test::json(arguments)});
  if (const Json* error = answer.find("error")) return std::unexpected(std::string(must(error->as_string())));
  return answer["ok"];
}

Json DrivenApp::ok(std::string_view command, std::string_view arguments) { return must(call(command, arguments)); }

void DrivenApp::collect(std::string_view event) {
  evaluate(R"(const payloads = ((window.collected ??= {})[args[0]] = []);
              await __QUELVO__.listen(args[0], (payload) => payloads.push(payload));)",
           {event});
}

Json DrivenApp::next_event(std::string_view event) {
  Json payload;
  await(std::string(event),
        [&] { return !(payload = evaluate("return collected[args[0]].shift();", {event})).is_null(); });
  return payload;
}

}  // namespace tq_e2e
