#pragma once

#include "tq_test/core_driver.hpp"

namespace tq_faults {

using tq_base::Json;
using Driver = tq_test::CoreDriver;

}  // namespace tq_faults
