#pragma once

#include <filesystem>

#include "tq_types/models.hpp"

namespace tq_desktop {

/// The machine's memory, and the room on the disk that holds `folder`. What can't be read counts as 0.
tq_types::HardwareSpecs measure_hardware(const std::filesystem::path& folder);

}  // namespace tq_desktop
