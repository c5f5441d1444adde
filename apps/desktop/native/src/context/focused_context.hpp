#pragma once

#include "context/rules.hpp"
#include "tq_base/json_record.hpp"
#include "tq_platform/backend.hpp"

namespace tq_native {

/// What the user is typing into. With a block reason it holds no text of the document.
struct FocusedContextSnapshot {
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
  std::optional<ContextHardBlockReason> hard_blocked_reason;

  TQ_JSON_RECORD(FocusedContextSnapshot, bundle_id, app_name, window_title, ax_role, ax_subrole, is_secure_field,
                 is_url_bar, browser_url, context_before, context_after, selected_text, hard_blocked_reason)
};

struct ContextRequest {
  /// In graphemes.
  std::size_t max_before = 0;
  std::size_t max_after = 0;
  bool include_selection = false;
  bool privacy_shield_active = false;
};

/// What can't be read is absent. The text of a blocked place is never even asked for.
FocusedContextSnapshot read_focused_context(const tq_platform::Backend& backend, const ContextRequest& request);

}  // namespace tq_native
