#pragma once

#include <stop_token>

namespace tq_platform {

enum class Permission { Microphone, SpeechRecognition };

enum class Authorization { NotDetermined, Restricted, Denied, Authorized };

constexpr bool is_refused(Authorization status) {
  return status == Authorization::Restricted || status == Authorization::Denied;
}

/// What the user has allowed this process. Safe from any thread.
class Permissions {
 public:
  virtual ~Permissions() = default;

  /// Whether it may watch the keyboard and reach into other applications. A prompt is not waited for.
  virtual bool is_accessibility_trusted(bool prompt) = 0;
  virtual Authorization status(Permission permission) = 0;
  /// Asks the user, and waits for the answer.
  virtual Authorization request(Permission permission, std::stop_token stop) = 0;
};

}  // namespace tq_platform
