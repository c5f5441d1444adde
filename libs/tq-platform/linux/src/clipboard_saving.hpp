#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tq_base/result.hpp"
#include "tq_platform/clipboard.hpp"

// How every Linux clipboard saves what another application offers before a paste takes it over.
namespace tq_platform {

using Deadline = std::chrono::steady_clock::time_point;

/// Why a form was not read.
enum class Unread { TooLarge, TimedOut, Refused };

/// Reads one form, at most `byte_limit` bytes of it, by the deadline.
using FormReader = std::function<tq_base::Result<std::string, Unread>(const std::string& type, Deadline deadline,
                                                                      std::size_t byte_limit)>;

/// The forms of text first, best first, then the rest in the order offered.
std::vector<std::string> in_saving_order(std::vector<std::string> types);

/// One item of the forms that could be read by the deadline in that order and fit, together, in `byte_limit`; none
/// when no form could be. What was not kept is logged by its type.
ClipboardContents save_forms(std::vector<std::string> types, const FormReader& read, Deadline deadline,
                             std::size_t byte_limit);

}  // namespace tq_platform
