#pragma once

#include <filesystem>
#include <span>
#include <string_view>

#include "tq_types/providers.hpp"

namespace tq_llm {

/// In order of preference. The custom kind has none.
std::span<const std::string_view> expected_program_names(tq_types::CliRunnerKind kind);

bool is_executable(const std::filesystem::path& path);

}  // namespace tq_llm
