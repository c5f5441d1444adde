#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tq_platform {

/// One thing on the clipboard, in each of the forms in which it is offered.
struct SavedPasteboardItem {
  struct Payload {
    std::string type;
    std::string data;
    bool operator==(const Payload&) const = default;
  };

  std::vector<Payload> payloads;
  bool operator==(const SavedPasteboardItem&) const = default;
};

using ClipboardContents = std::vector<SavedPasteboardItem>;

/// Main thread only, but for `save` and `plain_text`.
class Clipboard {
 public:
  virtual ~Clipboard() = default;

  /// The types whose data can be read within the time and size limits, the text forms first. Safe from any thread,
  /// and meant for another than the main one: the owner may be this program, which answers on the main thread. There
  /// no other main-loop task runs meanwhile.
  virtual ClipboardContents save() = 0;
  /// Its plain text, read as `save` reads, as valid UTF-8. None when it holds no text. Threads as for `save`.
  virtual std::optional<std::string> plain_text();
  /// Replaces the contents; an empty list clears them. No item is without a payload.
  virtual void restore(ClipboardContents contents) = 0;
  virtual bool set_text(std::string_view text) = 0;
  /// Our own write has moved it by the time that call returns. After that it moves only when somebody replaces what we
  /// wrote.
  virtual std::uint64_t change_count() = 0;
};

}  // namespace tq_platform
