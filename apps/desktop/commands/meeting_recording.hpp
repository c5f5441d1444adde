#pragma once

#include "commands/dispatcher.hpp"
#include "dictation/live_dictation.hpp"
#include "meeting/recorder.hpp"

namespace tq_desktop {

/// Starting, watching, stopping and cancelling the recording of a meeting.
void add_meeting_recording_commands(Dispatcher& dispatcher, AppState& state, meeting::MeetingRecorder& recorder,
                                    LiveDictation& dictation);

}  // namespace tq_desktop
