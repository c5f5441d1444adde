#pragma once

#include <memory>
#include <span>

#include "tq_os_bridge/meeting.hpp"
#include "tq_platform/phrases.hpp"
#include "tq_types/os_bridge.hpp"

namespace tq_os_bridge {

using tq_types::TqResult;

class SimulatedOsBridge;

/// The initial values grant everything, which suits only the simulated bridge: when a query fails, use `unknown()`.
struct OsPermissionsSnapshot {
  bool accessibility_trusted = true;
  std::string microphone_status = "authorized";
  std::string speech_status = "authorized";

  static OsPermissionsSnapshot unknown() { return {false, "unknown", "unknown"}; }

  bool operator==(const OsPermissionsSnapshot&) const = default;
  TQ_JSON_RECORD(OsPermissionsSnapshot, accessibility_trusted, microphone_status, speech_status)
};

struct MeetingChunkTranscript {
  /// Empty when no speech was heard.
  std::string text;
  std::optional<float> confidence;
  bool operator==(const MeetingChunkTranscript&) const = default;
};

/// A dictation that the platform's recogniser hears while it is spoken. Destroying it unfinished abandons it without
/// waiting.
class LiveTranscription {
 public:
  virtual ~LiveTranscription() = default;
  /// Mono, at the rate that it was started with, in the order heard. Quick.
  virtual void append(std::span<const float> samples) = 0;
  /// Waits for the text of all that was appended. Hearing no speech is an error.
  virtual TqResult<std::string> finish() = 0;
};

/// The operating system, as the desktop core needs it. Safe from any worker, and from several at once. A paste, a
/// copy, a permission request and a transcription may wait for the main thread or the user: keep them off the main
/// thread. Samples are 16 kHz mono, and an empty locale means "en-US". What has a body here says "no meetings".
class DesktopOsBridge : public tq_types::OsBridge {
 public:
  virtual TqResult<OsPermissionsSnapshot> check_permissions(bool prompt) = 0;
  virtual TqResult<OsPermissionsSnapshot> request_stt_permissions() = 0;
  virtual bool is_mic_muted() = 0;
  /// Whether the microphone is unmuted afterwards.
  virtual bool unmute_mic() = 0;
  virtual bool copy_to_clipboard(std::string_view text) = 0;
  /// The end of the text before the caret, at most `max_chars` characters: empty at the start of a field, nothing
  /// where it can't be read or must not be.
  virtual TqResult<std::optional<std::string>> read_text_before_caret(std::size_t /*max_chars*/) {
    return std::nullopt;
  }
  /// What the user copied, if it is text. Nothing on the main thread.
  virtual std::optional<std::string> read_clipboard_text() = 0;
  virtual TqResult<void> push_hud_state(const tq_types::HudState& state) = 0;
  /// With the platform's own recogniser. Hearing no speech is an error.
  virtual TqResult<std::string> transcribe_pcm16k(std::span<const float> samples, std::string_view locale,
                                                  bool require_on_device) = 0;
  /// On the device, from the microphone named. Null where the recogniser can only hear a whole take, or can't start
  /// now.
  virtual std::unique_ptr<LiveTranscription> start_live_transcription(std::string_view /*locale*/,
                                                                      std::string_view /*microphone*/,
                                                                      std::uint32_t /*sample_rate*/) {
    return nullptr;
  }

  virtual bool supports_meeting_capture() { return false; }
  virtual TqResult<OsPermissionsSnapshot> request_meeting_permissions(bool microphone, bool speech);
  virtual TqResult<std::unique_ptr<MeetingCaptureSession>> start_meeting_capture(bool microphone, bool system_audio);
  virtual bool on_device_stt_available(std::string_view /*locale*/) { return false; }
  virtual TqResult<MeetingChunkTranscript> transcribe_meeting_chunk(std::span<const float> samples,
                                                                    std::string_view locale);

  /// Offers the host's application handle to a bridge that needs one.
  virtual void attach_app_handle(const void* /*handle*/) {}
  /// Null unless the answers are simulated.
  virtual SimulatedOsBridge* as_simulated() { return nullptr; }

  /// The platform's own words for its recogniser, keys and settings. They live as long as the process.
  virtual const tq_platform::Phrases& phrases() const;

  /// For a caller that needs a snapshot whatever happens: a failed query grants nothing.
  OsPermissionsSnapshot permissions_or_unknown(bool prompt) {
    return check_permissions(prompt).value_or(OsPermissionsSnapshot::unknown());
  }
};

/// The native bridge when a platform back end is installed, else the simulated one.
std::shared_ptr<DesktopOsBridge> create_default_bridge();

}  // namespace tq_os_bridge
