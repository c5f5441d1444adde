#pragma once

#include "state/app_state.hpp"

namespace tq_desktop {

inline constexpr std::size_t kMaxClipboardVariableChars = 2000;

/// What "{{clipboard}}" expands to: the clipboard's plain text, scrubbed as the text around the cursor is, at most
/// `kMaxClipboardVariableChars` characters. Nothing when no snippet asks for it, since reading waits for the main
/// thread, or when the clipboard holds no text. Off the main thread only.
std::optional<std::string> clipboard_for_snippets(AppState& state, std::span<const tq_types::Snippet> snippets);

}  // namespace tq_desktop
