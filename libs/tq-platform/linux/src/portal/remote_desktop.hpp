#pragma once

#include <filesystem>

#include "clipboard_saving.hpp"
#include "portal/portal_bus.hpp"
#include "tq_base/guarded.hpp"
#include "tq_platform/clipboard.hpp"

namespace tq_platform::portal {

/// A RemoteDesktop session with the keyboard and the clipboard: keys for the focused window, and text on the clipboard
/// without having the focus. Where the desktop gives no clipboard, only the keys work. Safe from any thread.
class RemoteKeyboard {
 public:
  struct Options {
    /// Holds the desktop's token for the user's answer, so that the user is asked once. Replaced whole.
    std::filesystem::path token_file;
    /// For the user's answer, the first time.
    std::chrono::milliseconds time_limit{std::chrono::minutes(2)};
    /// What the question to the user stands above.
    ParentWindow parent_window;
  };

  /// Why there is no session.
  struct StartFailure {
    std::string reason;
    /// The user said no, or allowed no keyboard: asking again at once would only ask again.
    bool refused = false;
    std::string to_string() const { return reason; }
  };

  /// Asks the desktop, and the user unless the token file holds a token that the desktop still knows, once no other
  /// question is put to the user. Closes first, in the desktop's back end, the sessions that portals which have ended
  /// since left of ours.
  static tq_base::Result<std::unique_ptr<RemoteKeyboard>, StartFailure> start(std::shared_ptr<PortalBus> bus,
                                                                              const Options& options);
  ~RemoteKeyboard();

  /// Until the desktop or the user ends the session; then every call fails.
  bool is_open() const;
  bool has_clipboard() const { return has_clipboard_; }

  /// A key by its kernel number: 29 is the left Control.
  bool press_key(unsigned kernel_key, bool down);
  /// A key by its symbol, whatever the layout: pressed, then let go.
  bool tap_symbol(unsigned keysym);

  /// Offers `text` on the clipboard, to every application that asks, until the next call or the end of the session.
  bool offer_text(std::string text);
  /// The same for data in any forms; none clears the clipboard. Both wait first, for a few seconds at most, until the
  /// portals have answered our writes for the transfers under way, which a new offer would drop.
  bool offer(std::vector<SavedPasteboardItem::Payload> forms);

  /// The forms in which another application offers the clipboard; none while it is ours or empty, and nothing until
  /// the desktop first says, since it tells only of changes.
  std::optional<std::vector<std::string>> others_forms() const;
  /// What another application offers in `form`, no more than `byte_limit` bytes, by the deadline.
  tq_base::Result<std::string, Unread> read(const std::string& form, Deadline deadline, std::size_t byte_limit);
  /// Moves at each of our offers and each time another application takes the clipboard, in any session.
  std::uint64_t change_count() const;
  /// Moves each time the desktop asks for what we offer.
  std::uint64_t fetch_count() const;

  /// Where the token file is kept by default: the state folder of `app_id`.
  static std::filesystem::path default_token_file(std::string_view app_id);

  struct Shared;
  RemoteKeyboard(std::shared_ptr<PortalBus> bus, std::shared_ptr<Shared> shared, bool has_clipboard);

 private:
  bool notify(const char* method, int code, bool down);

  const std::shared_ptr<PortalBus> bus_;
  const std::shared_ptr<Shared> shared_;
  const bool has_clipboard_;
  std::vector<Subscription> subscriptions_;
};

}  // namespace tq_platform::portal
