#include "tq_os_bridge/desktop_os_bridge.hpp"

namespace tq_os_bridge {
namespace {

auto meetings_unavailable() {
  return tq_types::fail(tq_types::TqError::OsBridge,
                        "Meeting recording is not available in this build: it needs the native macOS audio bridge "
                        "(macOS 14.2 or later).");
}

}  // namespace

TqResult<OsPermissionsSnapshot> DesktopOsBridge::request_meeting_permissions(bool, bool) {
  return meetings_unavailable();
}

TqResult<std::unique_ptr<MeetingCaptureSession>> DesktopOsBridge::start_meeting_capture(bool, bool) {
  return meetings_unavailable();
}

TqResult<MeetingChunkTranscript> DesktopOsBridge::transcribe_meeting_chunk(std::span<const float>, std::string_view) {
  return meetings_unavailable();
}

const tq_platform::Phrases& DesktopOsBridge::phrases() const {
  static const tq_platform::Phrases phrases;
  return phrases;
}

}  // namespace tq_os_bridge
