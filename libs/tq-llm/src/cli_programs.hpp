#pragma once

#include <filesystem>
#include <span>
#include <string_view>

#include "tq_types/providers.hpp"

namespace tq_llm {

/// In order of preference. The custom kind has none.
std::span<const std::string_view> expected_program_names(tq_types::CliRunnerKind kind);

/// Asks of the path as the programs of the user's see it, since they run that way.
bool is_executable(const std::filesystem::path& path);

}  // namespace tq_llm
