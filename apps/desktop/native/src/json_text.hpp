#pragma once

#include "tq_base/json.hpp"

namespace tq_native {

/// An object of the members that aren't null.
tq_base::Json without_nulls(const tq_base::Json& object);

/// Compact, with sorted keys, the shortest numbers and escaped slashes. Nothing when a number isn't finite.
std::optional<std::string> encode_reply(const tq_base::Json& reply);

}  // namespace tq_native
