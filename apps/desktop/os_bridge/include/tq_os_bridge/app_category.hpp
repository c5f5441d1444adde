#pragma once

#include <string_view>

#include "tq_types/security.hpp"

namespace tq_os_bridge {

/// From a bundle identifier, or an executable's name or path. Never `Social` or `BankingFinance`.
tq_types::AppCategory infer_app_category(std::string_view identifier);

}  // namespace tq_os_bridge
