#pragma once

#include "tq_base/json.hpp"
#include "tq_e2e/claimed_port.hpp"
#include "tq_e2e/program.hpp"

namespace tq_e2e {

using tq_base::Json;

/// The tests' own build of the program, with WebKitWebDriver attached to its Hub. Whatever goes wrong with the driver
/// ends the test.
class DrivenApp {
 public:
  /// Returns once the core answers the page, and so the hotkey is registered.
  explicit DrivenApp(std::vector<std::string> arguments = {});

  Program& program() { return program_; }

  /// Any WebDriver request, by its path below the session. Gives the answer's `value`.
  Json request(const std::string& method, const std::string& path, const Json& body = Json::object());
  /// Runs the body of an asynchronous function in the page, with `arguments` as `args`.
  Json evaluate(const std::string& body, Json::Array arguments = {});

  /// Through the page's bridge, as the Hub does.
  tq_base::Result<Json, std::string> call(std::string_view command, std::string_view arguments = "{}");
  /// The result. An error ends the test.
  Json ok(std::string_view command, std::string_view arguments = "{}");

  /// From now on, the page keeps this event's payloads for `next_event`.
  void collect(std::string_view event);
  /// Waits for the oldest payload not yet taken.
  Json next_event(std::string_view event);

 private:
  const ClaimedPort inspector_port_, driver_port_;
  const std::string inspector_address_;
  Program program_;
  tq_desktop_rig::Process driver_;
  std::string session_url_;
};

}  // namespace tq_e2e
