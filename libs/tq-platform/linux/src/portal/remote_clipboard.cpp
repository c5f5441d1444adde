#include "portal/remote_clipboard.hpp"

namespace tq_platform::portal {
namespace {

class RemoteClipboard final : public Clipboard {
 public:
  RemoteClipboard(std::shared_ptr<RemoteSession> session, std::chrono::milliseconds save_limit)
      : session_(std::move(session)), save_limit_(save_limit) {}

  ClipboardContents save() override {
    const auto keyboard = session_->current();
    const auto forms = keyboard ? keyboard->others_forms() : std::nullopt;
    unknown_ = !forms;
    if (!forms) return {};
    SavedPasteboardItem item;
    const auto deadline = std::chrono::steady_clock::now() + save_limit_;
    for (const auto& form : *forms) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      if (auto data = keyboard->read(form, left)) item.payloads.push_back({form, std::move(*data)});
    }
    if (item.payloads.empty()) return {};
    return {std::move(item)};
  }

  void restore(ClipboardContents contents) override {
    const auto keyboard = session_->current();
    // Clearing a clipboard whose contents were never known would lose them.
    if (!keyboard || (contents.empty() && unknown_)) return;
    // The desktop keeps one item, as every Wayland clipboard does.
    static_cast<void>(keyboard->offer(contents.empty() ? std::vector<SavedPasteboardItem::Payload>{}
                                                       : std::move(contents.front().payloads)));
  }

  bool set_text(std::string_view text) override {
    // A paste right after the program's start finds the session still opening.
    const auto keyboard = session_->get();
    return keyboard && keyboard->offer_text(std::string(text));
  }

  std::uint64_t change_count() override {
    const auto keyboard = session_->current();
    return keyboard ? keyboard->change_count() : 0;
  }

 private:
  const std::shared_ptr<RemoteSession> session_;
  const std::chrono::milliseconds save_limit_;
  /// Whether the last save found nothing because the desktop had not yet told what the clipboard holds.
  bool unknown_ = false;
};

class ClipboardWhilePortals final : public Clipboard {
 public:
  ClipboardWhilePortals(std::shared_ptr<RemoteSession> session, std::shared_ptr<Clipboard> remote,
                        std::shared_ptr<Clipboard> without_portals)
      : session_(std::move(session)), remote_(std::move(remote)), without_portals_(std::move(without_portals)) {}

  ClipboardContents save() override { return now().save(); }
  std::optional<std::string> plain_text() override { return now().plain_text(); }
  void restore(ClipboardContents contents) override { now().restore(std::move(contents)); }
  bool set_text(std::string_view text) override { return now().set_text(text); }
  std::uint64_t change_count() override { return now().change_count(); }

 private:
  Clipboard& now() const { return session_->has_portals() ? *remote_ : *without_portals_; }

  const std::shared_ptr<RemoteSession> session_;
  const std::shared_ptr<Clipboard> remote_, without_portals_;
};

}  // namespace

std::shared_ptr<Clipboard> make_clipboard_while_portals(std::shared_ptr<RemoteSession> session,
                                                        std::shared_ptr<Clipboard> remote,
                                                        std::shared_ptr<Clipboard> without_portals) {
  return std::make_shared<ClipboardWhilePortals>(std::move(session), std::move(remote), std::move(without_portals));
}

std::shared_ptr<Clipboard> make_remote_clipboard(std::shared_ptr<RemoteSession> session,
                                                 std::chrono::milliseconds save_limit) {
  return std::make_shared<RemoteClipboard>(std::move(session), save_limit);
}

}  // namespace tq_platform::portal
