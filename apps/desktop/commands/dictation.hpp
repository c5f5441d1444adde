#pragma once

#include "commands/dispatcher.hpp"
#include "dictation/live_dictation.hpp"

namespace tq_desktop {

/// Live dictation, the microphone, and the pipeline runner.
void add_dictation_commands(Dispatcher& dispatcher, AppState& state, LiveDictation& dictation, Frontend& frontend);

}  // namespace tq_desktop
