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
};

/// Puts text where the user is typing, unless that is a password manager or a secure field. Safe from any thread.
class TextInjector {
 public:
  explicit TextInjector(const tq_platform::Backend& backend) : backend_(backend), paster_(backend) {}

  TextInjectionOutcome inject_text(std::string_view text, bool use_clipboard_fallback);

 private:
  const tq_platform::Backend& backend_;
  ClipboardPaster paster_;
};

}  // namespace tq_native
