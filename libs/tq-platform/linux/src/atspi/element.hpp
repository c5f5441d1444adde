#pragma once

#include "atspi/accessible.hpp"
#include "tq_platform/focus.hpp"

namespace tq_platform::atspi {

/// `write_time_limit` is how long an application that has been handed text may take over it.
std::unique_ptr<Element> make_element(Accessible object, std::chrono::milliseconds write_time_limit);

}  // namespace tq_platform::atspi
