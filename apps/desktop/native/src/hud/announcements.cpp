#include "hud/announcements.hpp"

namespace tq_native::accessibility_status {

std::optional<std::string> announcement(std::string_view key, const tq_platform::Phrases& phrases) {
  if (key == "recording") return "Quelvo recording started.";
  if (key == "processing") return "Quelvo recording stopped. Processing dictation.";
  if (key == "inserted") return "Quelvo dictation complete. Text inserted.";
  if (key == "cut_short") return "Quelvo lost the microphone. What was heard was inserted; the rest was lost.";
  if (key == "clipboard") return "Quelvo text copied to clipboard. Press " + phrases.paste_keys + " to paste.";
  if (key == "ready") return "Quelvo dictation complete. Review the result in Quelvo Hub.";
  if (key == "cancelled") return "Quelvo recording cancelled.";
  if (key == "error") return "Quelvo dictation failed. Open Quelvo Hub for details.";
  return std::nullopt;
}

}  // namespace tq_native::accessibility_status
