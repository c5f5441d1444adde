#pragma once

#include <memory>

#include "tq_os_bridge/meeting.hpp"

namespace tq_os_bridge::native_adapter::native_meeting {

/// The process has one native capture: this fails for as long as the previous session exists, stopped or not.
tq_types::TqResult<std::unique_ptr<MeetingCaptureSession>> start(bool microphone, bool system_audio);

}  // namespace tq_os_bridge::native_adapter::native_meeting
