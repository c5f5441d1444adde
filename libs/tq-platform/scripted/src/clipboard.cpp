#include "tq_platform/scripted/clipboard.hpp"

namespace tq_platform {

constexpr std::string_view kPlainText = "text/plain";

std::optional<std::string> ScriptedClipboard::text() const {
  for (const SavedPasteboardItem& item : contents_.copy()) {
    for (const auto& payload : item.payloads) {
      if (payload.type == kPlainText) return payload.data;
    }
  }
  return std::nullopt;
}

void ScriptedClipboard::restore(ClipboardContents contents) {
  contents_.replace(std::move(contents));
  ++change_count_;
}

bool ScriptedClipboard::set_text(std::string_view text) {
  // As on a real desktop, a failed write has already given up the old contents.
  const bool accepted = accepts_text;
  ClipboardContents contents;
  if (accepted) contents.emplace_back().payloads.push_back({std::string(kPlainText), std::string(text)});
  restore(std::move(contents));
  return accepted;
}

}  // namespace tq_platform
