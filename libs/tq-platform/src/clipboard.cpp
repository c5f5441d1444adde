#include "tq_platform/clipboard.hpp"

#include <algorithm>
#include <array>

#include "tq_base/unicode.hpp"

namespace tq_platform {

std::optional<std::string> Clipboard::plain_text() {
  // Best first: the others name no encoding, and some owners fill them with Latin-1.
  static constexpr std::array<std::string_view, 4> kTextTypes = {"text/plain;charset=utf-8", "UTF8_STRING",
                                                                 "text/plain", "STRING"};
  const ClipboardContents contents = save();
  for (const std::string_view type : kTextTypes) {
    for (const SavedPasteboardItem& item : contents) {
      const auto found = std::ranges::find(item.payloads, type, &SavedPasteboardItem::Payload::type);
      if (found != item.payloads.end()) return tq_base::to_utf8_lossy(found->data);
    }
  }
  return std::nullopt;
}

}  // namespace tq_platform
