#pragma once

#include "capture/chunk.hpp"
#include "tq_base/json_record.hpp"
#include "tq_platform/permissions.hpp"

namespace tq_native {

struct MacPermissionsSnapshot {
  bool accessibility_trusted = false;
  AudioPermissionStatus microphone_status{};
  std::string speech_status;

  TQ_JSON_RECORD(MacPermissionsSnapshot, accessibility_trusted, microphone_status, speech_status)
};

MacPermissionsSnapshot read_permissions(tq_platform::Permissions& permissions, bool prompt_accessibility);

bool is_undecided(tq_platform::Permissions& permissions, tq_platform::Permission permission);

/// Waits for the user. One who has said no is not asked again.
void request_if_undecided(tq_platform::Permissions& permissions, tq_platform::Permission permission,
                          const std::stop_token& stop);

}  // namespace tq_native
