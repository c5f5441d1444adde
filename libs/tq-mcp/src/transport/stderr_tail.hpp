#pragma once

#include <string>
#include <string_view>

#include "transport/redactor.hpp"

namespace tq_mcp {

/// The end of what a server wrote to its standard error.
class StderrTail {
 public:
  void append(std::string_view bytes);
  /// The last few lines, cleaned. No piece of a configured value is left where the start was cut off.
  std::string text(const Redactor& redactor) const;

 private:
  std::string bytes_;
  bool truncated_ = false;
};

}  // namespace tq_mcp
