#include "permissions.hpp"

namespace tq_native {
namespace {

using tq_platform::Authorization;
using tq_platform::Permission;

AudioPermissionStatus microphone_status(Authorization status) {
  if (status == Authorization::Authorized) return AudioPermissionStatus::Granted;
  return is_refused(status) ? AudioPermissionStatus::Denied : AudioPermissionStatus::Unknown;
}

std::string speech_status(Authorization status) {
  switch (status) {
    case Authorization::NotDetermined: return "not_determined";
    case Authorization::Restricted: return "restricted";
    case Authorization::Denied: return "denied";
    case Authorization::Authorized: return "authorized";
  }
  return "unknown";
}

}  // namespace

MacPermissionsSnapshot read_permissions(tq_platform::Permissions& permissions, bool prompt_accessibility) {
  return {permissions.is_accessibility_trusted(prompt_accessibility),
          microphone_status(permissions.status(Permission::Microphone)),
          speech_status(permissions.status(Permission::SpeechRecognition))};
}

bool is_undecided(tq_platform::Permissions& permissions, Permission permission) {
  return permissions.status(permission) == Authorization::NotDetermined;
}

void request_if_undecided(tq_platform::Permissions& permissions, Permission permission, const std::stop_token& stop) {
  if (is_undecided(permissions, permission)) permissions.request(permission, stop);
}

}  // namespace tq_native
