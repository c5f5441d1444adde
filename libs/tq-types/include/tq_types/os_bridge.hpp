#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tq_types/dictation.hpp"
#include "tq_types/error.hpp"

namespace tq_types {

/// What the heads-up display shows.
struct HudState {
  bool visible = false;
  DictationMode mode{};
  bool is_recording = false;
  bool is_processing = false;
  /// Bar heights, from 0 to 1.
  std::vector<float> waveform_levels;
  std::string streaming_preview;
  std::string active_provider_label;
  bool privacy_shield_active = false;

  bool operator==(const HudState&) const = default;
};

/// Whether the application was seen to take inserted text.
enum class Insertion {
  Confirmed,
  /// It was handed the text and did not answer in time; it may still insert it, so nothing else was tried.
  Unconfirmed,
};

/// The message of `paste_text`'s `ContextBlocked` when a password field or prompt took the focus while the text was on
/// its way: nothing was sent, and the user's clipboard was put back as it was.
inline constexpr std::string_view kFocusTakenBeforeThePaste =
    "a password field or prompt took the focus before the paste";

/// The operating system, as a dictation needs it. Its calls block, and are safe from any worker.
class OsBridge {
 public:
  virtual ~OsBridge() = default;

  virtual TqResult<SecurityContext> inspect_security_context() = 0;
  /// The text around the cursor: never more than `max_chars` characters, and nothing rather than an empty text.
  virtual TqResult<std::optional<std::string>> read_focused_context(std::size_t max_chars) = 0;
  virtual TqResult<std::optional<std::string>> read_selected_text() = 0;
  /// Inserts at the cursor. `ContextBlocked` when the platform's guard refuses, `OsBridge` when it fails.
  virtual TqResult<Insertion> paste_text(std::string_view text) = 0;
  /// Shows the preview in the processing state. `inspection` may be null.
  virtual TqResult<void> update_hud(const LiveContextInspection* inspection, std::string_view preview) = 0;
  /// Lowers the other applications' audio, or restores it.
  virtual TqResult<void> set_audio_ducking(bool ducked) = 0;
};

}  // namespace tq_types
