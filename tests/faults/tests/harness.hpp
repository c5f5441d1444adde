#pragma once

#include "tq_base/process.hpp"

namespace tq_faults {

/// `long_form` when QUELVO_LONG_TESTS is set.
int extent(int short_form, int long_form);

/// Runs the current test again in a new process, as the last arguments of `wrapper`. Its failure fails this one.
tq_base::RunOutput rerun_under(tq_base::Command wrapper);
bool is_rerun();

/// `strace` with these options, following children.
tq_base::Command tracer(std::vector<std::string> options);

/// A wrapper that leaves `inner` no network but loopback, with or without root.
tq_base::Command without_network(tq_base::Command inner);

}  // namespace tq_faults
