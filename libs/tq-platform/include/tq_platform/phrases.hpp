#pragma once

#include <optional>
#include <string>

namespace tq_platform {

/// The words that name the platform's recogniser, keys and settings. These are the scripted back end's and the
/// simulated bridge's; a real back end replaces every one by what is true on its platform.
struct Phrases {
  std::string recognizer_name = "Apple Speech";
  /// As a screen reader says them.
  std::string paste_keys = "Command V";

  /// Follows "Microphone access is denied. ".
  std::string microphone_denied_advice = "Allow Quelvo in System Settings > Privacy & Security > Microphone.";
  /// Follows "System audio capture could not be started: <reason>. ".
  std::string system_audio_failed_advice =
      "Check that Quelvo is allowed under System Settings > Privacy & Security > Screen & System Audio Recording > "
      "System Audio Recording Only.";

  std::string dictation_silent_microphone =
      "Microphone returned silent zeros — check macOS Privacy & Security → Microphone access or unmute your mic.";

  std::string meeting_microphone_denied =
      "Microphone access is turned off for Quelvo. Allow it in System Settings > Privacy & Security > Microphone, then "
      "try again.";
  std::string meeting_speech_denied =
      "Speech Recognition access is needed to transcribe on this Mac. Allow Quelvo in System Settings > Privacy & "
      "Security > Speech Recognition, or download a Whisper model in Models & Providers.";
  std::string meeting_silent_both =
      "Only silence was captured from the microphone and from system audio, so nothing was saved. Check that the "
      "microphone is not muted, and allow Quelvo under System Settings > Privacy & Security > Microphone and Screen & "
      "System Audio Recording > System Audio Recording Only.";
  std::string meeting_silent_microphone =
      "Only silence was captured from the microphone, so nothing was saved. Check that the microphone is not muted and "
      "that Quelvo is allowed under System Settings > Privacy & Security > Microphone.";
  std::string meeting_silent_system_audio =
      "Only silence was captured from system audio, so nothing was saved. If something was playing, allow Quelvo under "
      "System Settings > Privacy & Security > Screen & System Audio Recording > System Audio Recording Only, then try "
      "again.";
  std::string meeting_single_app_unsupported =
      "Recording a single app is not supported. System audio capture records everything this Mac plays except Quelvo "
      "itself.";

  /// Where the hotkey does not reach, on a desktop that has such places.
  std::optional<std::string> hotkey_caveat;
  /// How to bind the hotkey while the keyboard `needs_desktop_binding`.
  std::optional<std::string> desktop_binding_caveat;
  /// The same for inserting text.
  std::optional<std::string> insertion_caveat;
};

}  // namespace tq_platform
