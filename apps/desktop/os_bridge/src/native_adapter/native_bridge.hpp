#pragma once

#include "tq_os_bridge/desktop_os_bridge.hpp"

namespace tq_os_bridge::native_adapter {

inline constexpr std::string_view kLogTarget = "tq_os_bridge::native_adapter";

/// Answers through the native module's C interface, and keeps no state of its own.
class MacNativeOsBridge final : public DesktopOsBridge {
 public:
  /// This bridge when the native module is available, else the simulated one.
  static std::shared_ptr<DesktopOsBridge> new_auto();

  TqResult<tq_types::SecurityContext> inspect_security_context() override;
  TqResult<std::optional<std::string>> read_focused_context(std::size_t max_chars) override;
  TqResult<std::optional<std::string>> read_text_before_caret(std::size_t max_chars) override;
  TqResult<std::optional<std::string>> read_selected_text() override;
  TqResult<tq_types::Insertion> paste_text(std::string_view text) override;
  TqResult<void> update_hud(const tq_types::LiveContextInspection* inspection, std::string_view preview) override;
  TqResult<void> set_audio_ducking(bool ducked) override;
  TqResult<OsPermissionsSnapshot> check_permissions(bool prompt) override;
  TqResult<OsPermissionsSnapshot> request_stt_permissions() override;
  bool is_mic_muted() override;
  bool unmute_mic() override;
  bool copy_to_clipboard(std::string_view text) override;
  std::optional<std::string> read_clipboard_text() override;
  TqResult<void> push_hud_state(const tq_types::HudState& state) override;
  TqResult<std::string> transcribe_pcm16k(std::span<const float> samples, std::string_view locale,
                                          bool require_on_device) override;
  std::unique_ptr<LiveTranscription> start_live_transcription(std::string_view locale, std::string_view microphone,
                                                              std::uint32_t sample_rate) override;
  bool supports_meeting_capture() override { return true; }
  TqResult<OsPermissionsSnapshot> request_meeting_permissions(bool microphone, bool speech) override;
  TqResult<std::unique_ptr<MeetingCaptureSession>> start_meeting_capture(bool microphone, bool system_audio) override;
  bool on_device_stt_available(std::string_view locale) override;
  TqResult<MeetingChunkTranscript> transcribe_meeting_chunk(std::span<const float> samples,
                                                            std::string_view locale) override;
  const tq_platform::Phrases& phrases() const override;
};

}  // namespace tq_os_bridge::native_adapter
