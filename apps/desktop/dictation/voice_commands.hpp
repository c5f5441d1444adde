#pragma once

#include <string>
#include <string_view>

#include "tq_pipeline/triggers.hpp"

namespace tq_desktop {

/// What is left to insert of a dictation that ended in a spoken command. Earlier dictations are never touched.
std::string apply_voice_command(std::string_view text, tq_pipeline::VoiceTriggerKind command);

}  // namespace tq_desktop
