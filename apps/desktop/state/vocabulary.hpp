#pragma once

#include "tq_base/json.hpp"
#include "tq_base/result.hpp"
#include "tq_types/error.hpp"

// The few names that nearly every line of the application uses.
namespace tq_desktop {

using tq_base::Json;
using tq_base::Result;
using tq_types::fail;
using tq_types::TqError;
using tq_types::TqResult;

}  // namespace tq_desktop
