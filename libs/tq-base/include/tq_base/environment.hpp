#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tq_base {

/// The version of both programs, such as "0.1.5".
std::string_view product_version();

/// Nothing when the variable is not set; an empty value is a value.
std::optional<std::string> environment_variable(const char* name);

/// The running program, with symbolic links resolved.
const std::filesystem::path& executable_path();

}  // namespace tq_base
