#include <algorithm>

#include "native_adapter/ffi.hpp"
#include "native_adapter/native_bridge.hpp"
#include "tq_native/tq_mac.h"
#include "tq_os_bridge/app_category.hpp"
#include "tq_types/context_rules.hpp"

namespace tq_os_bridge::native_adapter {
namespace {

using namespace tq_types;

constexpr std::size_t kMaxCharsBeforeCaret = 250;

struct NativeFocusedContext {
  std::string bundle_id;
  std::string app_name;
  std::optional<std::string> window_title;
  std::optional<std::string> ax_role;
  std::optional<std::string> ax_subrole;
  bool is_secure_field = false;
  bool is_url_bar = false;
  std::optional<std::string> browser_url;
  std::optional<std::string> context_before;
  std::optional<std::string> context_after;
  std::optional<std::string> selected_text;
  std::optional<std::string> hard_blocked_reason;

  bool is_blocked() const { return hard_blocked_reason || is_secure_field; }

  TQ_JSON_RECORD(NativeFocusedContext, bundle_id, app_name, window_title, ax_role, ax_subrole, is_secure_field,
                 is_url_bar, browser_url, context_before, context_after, selected_text, hard_blocked_reason)
};

TqResult<NativeFocusedContext> read_snapshot(std::size_t max_before, std::size_t max_after, bool include_selection) {
  const auto text = take_json_string(tq_mac_get_context(max_before, max_after, include_selection));
  if (!text) return fail(TqError::OsBridge, "tq_mac_get_context returned null");
  auto snapshot = tq_base::from_json_text<NativeFocusedContext>(*text);
  if (!snapshot)
    return fail(TqError::OsBridge, "failed to parse focused context snapshot: " + snapshot.error().message);
  return std::move(*snapshot);
}

// The context guard knows a secure field only by its role or subrole.
void mark_as_secure(SecurityContext& context) {
  if (!context.ax_role) context.ax_role = kSecureTextFieldRole;
  if (context.ax_role != kSecureTextFieldRole) context.ax_subrole = kSecureTextFieldRole;
}

}  // namespace

TqResult<SecurityContext> MacNativeOsBridge::inspect_security_context() {
  TQ_TRY(const auto snapshot, read_snapshot(0, 0, /*include_selection=*/false));
  const AppCategory category = infer_app_category(snapshot.bundle_id);
  SecurityContext context{
      .bundle_id = snapshot.bundle_id,
      .app_name = snapshot.app_name,
      .app_category = category,
      .ax_role = snapshot.ax_role,
      .ax_subrole = snapshot.ax_subrole,
      .is_url_bar = snapshot.is_url_bar,
      .window_title = snapshot.window_title,
      .browser_url = snapshot.browser_url,
      .developer_mode_active = category == AppCategory::CodeIde || category == AppCategory::Terminal,
      .privacy_shield_active = snapshot.hard_blocked_reason == "privacy_shield_active"};
  if (snapshot.is_secure_field) mark_as_secure(context);
  return context;
}

TqResult<std::optional<std::string>> MacNativeOsBridge::read_text_before_caret(std::size_t max_chars) {
  TQ_TRY(const auto snapshot, read_snapshot(std::min(max_chars, kMaxCharsBeforeCaret), 0, /*include_selection=*/false));
  if (snapshot.is_blocked()) return std::nullopt;
  return snapshot.context_before;
}

TqResult<std::optional<std::string>> MacNativeOsBridge::read_focused_context(std::size_t max_chars) {
  const std::size_t budget = std::min(max_chars, kMaxContextChars);
  const std::size_t after = budget / 3;
  const std::size_t before = std::min(budget - after, kMaxCharsBeforeCaret);
  TQ_TRY(const auto snapshot, read_snapshot(before, after, /*include_selection=*/false));
  const std::string text = snapshot.context_before.value_or("") + snapshot.context_after.value_or("");
  if (snapshot.is_blocked() || text.empty()) return std::nullopt;
  return clamp_context_window(text, budget);
}

TqResult<std::optional<std::string>> MacNativeOsBridge::read_selected_text() {
  TQ_TRY(const auto snapshot, read_snapshot(0, 0, /*include_selection=*/true));
  if (snapshot.is_blocked() || snapshot.selected_text == "") return std::nullopt;
  return snapshot.selected_text;
}

}  // namespace tq_os_bridge::native_adapter
