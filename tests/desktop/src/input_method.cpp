#include "tq_desktop_rig/input_method.hpp"

#include "tq_test/check.hpp"

namespace tq_desktop_rig {

InputMethod::InputMethod() : process_(start({.program = TQ_INPUT_METHOD_PROGRAM})) {
  const std::string answer = read_line(*process_);
  if (answer != "ready" && answer != "unavailable") tq_test::abandon("the input method did not start: " + answer);
  has_seat_ = answer == "ready";
}

std::string InputMethod::ask(const std::string& request) {
  tq_test::must(process_->write_input(request + "\n"));
  return read_line(*process_);
}

bool InputMethod::await_active() { return ask("await") == "active"; }

void InputMethod::commit(const std::string& text) {
  if (text.find('\n') != std::string::npos) tq_test::abandon("the input method commits one line at a time");
  const std::string answer = ask("commit " + text);
  if (answer != "ok") tq_test::abandon("the input method could not commit: " + answer);
}

}  // namespace tq_desktop_rig
