#pragma once

#include "tq_types/os_bridge.hpp"

namespace tq_os_bridge {

/// What `update_hud` shows. The shield is up when the inspection, which may be null, says so or was blocked.
tq_types::HudState processing_hud_state(const tq_types::LiveContextInspection* inspection, std::string_view preview,
                                        std::vector<float> waveform_levels);

}  // namespace tq_os_bridge
