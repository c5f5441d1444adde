#pragma once

#include "injection/clipboard_paste.hpp"

namespace tq_native {

enum class TextInjectionOutcome : std::int32_t {
  /// Or typed.
  InsertedViaAccessibility = 0,
  InsertedViaClipboardPaste = 1,
  /// The field may still insert it: a paste could write it twice.
  HandedOverUnconfirmed = 2,
  InvalidInput = -1,
  BlockedBySecurityGuard = -2,
  AccessibilityDeniedOrFailed = -3,
  /// Just before the paste keys, the focus was where the guard refuses: nothing was sent, the clipboard was put back.
  FocusMovedToRefusedPlace = -4,
  /// The focused window takes no keys that paste, as the old terminals: the clipboard was not touched.
  WindowTakesNoPasteKeys = -5,
};

/// Puts text where the user is typing, unless that is a password manager or a secure field. Safe from any thread.
class TextInjector {
 public:
  explicit TextInjector(const tq_platform::Backend& backend) : backend_(backend), paster_(backend) {}

  TextInjectionOutcome inject_text(std::string_view text, bool use_clipboard_fallback);

 private:
  /// Whether the guard would refuse where the focus is now. Never asks our own windows, which only the main thread
  /// could answer for.
  bool refuses_focused_place_now() const;

  const tq_platform::Backend& backend_;
  ClipboardPaster paster_;
};

}  // namespace tq_native
