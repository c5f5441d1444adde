#include "injection/text_injector.hpp"

#include <unistd.h>

#include <utility>

#include "context/elements.hpp"
#include "injection/typing.hpp"
#include "tq_platform/keyboard.hpp"
#include "tq_platform/permissions.hpp"
#include "tq_types/password_managers.hpp"

namespace tq_native {
namespace {

using namespace std::chrono_literals;

// How long each kind of target may take to fetch the pasted text.
constexpr auto kVirtualMachineRestoreDelay = 900ms;
constexpr auto kBrowserRestoreDelay = 500ms;
constexpr auto kRestoreDelay = 350ms;

// Pages keep their own model of a field, which a write through accessibility passes by.
bool prefers_clipboard_paste(std::string_view bundle_id, const ElementKind& element) {
  return is_known_or_derived_browser_bundle(bundle_id) || element.role == tq_platform::role::kWebArea;
}

}  // namespace

TextInjectionOutcome TextInjector::inject_text(std::string_view text, bool use_clipboard_fallback) {
  using enum TextInjectionOutcome;
  if (text.empty()) return InvalidInput;
  backend_.focus->recheck();
  const auto application = backend_.focus->frontmost_application().value_or(tq_platform::Application{});
  if (tq_types::is_password_manager_id(application.bundle_id)) return BlockedBySecurityGuard;
  if (!backend_.permissions->is_accessibility_trusted(false)) return AccessibilityDeniedOrFailed;

  const auto element = application.process_id > 0 ? backend_.focus->focused_element(application) : nullptr;
  const ElementKind kind = element ? read_element_kind(*element) : ElementKind{};
  if (detect_secure_field(kind)) return BlockedBySecurityGuard;

  // Saving the clipboard can take a while, and a prompt that takes the focus meanwhile must not get the words.
  bool refused_at_the_keys = false;
  const auto may_press_keys = [&] {
    refused_at_the_keys = refuses_focused_place_now();
    return !refused_at_the_keys;
  };
  const auto paste = [&](std::chrono::milliseconds restore_delay) {
    if (!use_clipboard_fallback) return AccessibilityDeniedOrFailed;
    if (!backend_.keyboard->focused_window_takes_paste_keys()) return WindowTakesNoPasteKeys;
    const bool pasted = paster_.paste(text, restore_delay, may_press_keys);
    if (refused_at_the_keys) return FocusMovedToRefusedPlace;
    return pasted ? InsertedViaClipboardPaste : AccessibilityDeniedOrFailed;
  };
  if (is_virtual_machine_host_bundle(application.bundle_id)) {
    if (const auto pasted = paste(kVirtualMachineRestoreDelay);
        pasted != AccessibilityDeniedOrFailed && pasted != WindowTakesNoPasteKeys)
      return pasted;
    return type_text(backend_, text) ? InsertedViaAccessibility : AccessibilityDeniedOrFailed;
  }
  if (prefers_clipboard_paste(application.bundle_id, kind)) return paste(kBrowserRestoreDelay);
  switch (element ? element->replace_selection(text) : tq_platform::TextWrite::NotWritten) {
    case tq_platform::TextWrite::Written: return InsertedViaAccessibility;
    case tq_platform::TextWrite::Unknown: return HandedOverUnconfirmed;
    case tq_platform::TextWrite::NotWritten: return paste(kRestoreDelay);
  }
  std::unreachable();
}

bool TextInjector::refuses_focused_place_now() const {
  backend_.focus->recheck();
  const auto application = backend_.focus->frontmost_application().value_or(tq_platform::Application{});
  if (tq_types::is_password_manager_id(application.bundle_id)) return true;
  // Only the main thread, which must not wait for this, could answer for our own windows.
  if (application.process_id <= 0 || application.process_id == getpid()) return false;
  const auto element = backend_.focus->focused_element(application);
  return element && detect_secure_field(read_element_kind(*element));
}

}  // namespace tq_native
