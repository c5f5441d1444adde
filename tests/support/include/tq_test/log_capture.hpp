#pragma once

#include <string>

#include "tq_base/guarded.hpp"
#include "tq_base/log.hpp"

namespace tq_test {

/// Gathers every log event of its lifetime, at any level, as lines of "target: message key=value".
class LogCapture {
 public:
  LogCapture() {
    tq_base::log::set_observer([this](tq_base::log::Level, std::string_view target, std::string_view line) {
      text_.lock()->append(target).append(": ").append(line).append("\n");
    });
  }
  ~LogCapture() { tq_base::log::set_observer({}); }

  std::string text() const { return text_.copy(); }

 private:
  tq_base::Guarded<std::string> text_;
};

}  // namespace tq_test
