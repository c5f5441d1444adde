#include "portal/remote_clipboard.hpp"

#include "clipboard_saving.hpp"

namespace tq_platform::portal {
namespace {

using namespace std::chrono_literals;

/// Asked for when the desktop has not yet said what the clipboard holds, as it says only of changes. An owner answers
/// a form that it does not offer with nothing, which is not kept.
const std::vector<std::string> kLikelyForms = {
    "text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "text/html", "text/uri-list", "image/png"};

/// An application may ask for the text in several forms, one after the other.
constexpr auto kPauseAfterFetch = 200ms;
constexpr auto kFetchCheckInterval = 50ms;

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

ClipboardContents RemoteClipboard::save() {
  if (auto waiting = waiting_restore_.copy()) return std::move(*waiting);
  const auto keyboard = session_->get();
  if (!keyboard) {
    unknown_ = true;
    return {};
  }
  // While the session holds what it put back, that is the user's clipboard, and the desktop lets no session read its
  // own offer.
  if (auto held = held_.copy(); held && held->change_count == keyboard->change_count()) {
    unknown_ = false;
    return std::move(held->contents);
  }
  const auto forms = keyboard->others_forms();
  const auto read = [&](const std::string& form, Deadline deadline,
                        std::size_t byte_limit) -> tq_base::Result<std::string, Unread> {
    auto data = keyboard->read(form, deadline, byte_limit);
    // Without the forms, an empty answer is an absent form.
    if (!forms && data && data->empty()) return std::unexpected(Unread::Refused);
    return data;
  };
  auto contents = save_forms(forms.value_or(kLikelyForms), read, std::chrono::steady_clock::now() + limits_.save,
                             limits_.save_bytes);
  unknown_ = !forms && contents.empty();
  return contents;
}

void RemoteClipboard::restore(ClipboardContents contents) {
  const auto keyboard = session_->current();
  const bool fetched = !fetches_before_keys_ || !keyboard || keyboard->fetch_count() != *fetches_before_keys_;
  if (fetched) return offer(std::move(contents));
  waiting_restore_.replace(std::move(contents));
  restore_once_fetched(std::chrono::steady_clock::now() + limits_.delivery);
}

void RemoteClipboard::offer(ClipboardContents contents) {
  fetches_before_keys_.reset();
  waiting_restore_.replace(std::nullopt);
  const auto keyboard = session_->current();
  // Clearing a clipboard whose contents were never known would lose them.
  if (!keyboard || (contents.empty() && unknown_)) return;
  // The desktop keeps one item, as every Wayland clipboard does.
  auto forms = contents.empty() ? std::vector<SavedPasteboardItem::Payload>{} : contents.front().payloads;
  if (!keyboard->offer(std::move(forms))) return;
  held_.replace(Held{std::move(contents), keyboard->change_count()});
}

void RemoteClipboard::restore_once_fetched(std::chrono::steady_clock::time_point give_up) {
  // The desktop tells of each fetch on the main thread, which is not held up by checking now and then.
  main_loop_->post_after(kFetchCheckInterval, [weak = weak_from_this(), count = change_count(), give_up] {
    const auto self = weak.lock();
    if (!self || !self->waiting_restore_.lock()->has_value()) return;
    // Somebody else's copy outdates a restore that waits.
    if (self->change_count() != count) {
      self->fetches_before_keys_.reset();
      self->waiting_restore_.replace(std::nullopt);
      return;
    }
    const auto keyboard = self->session_->current();
    const bool fetched =
        keyboard && self->fetches_before_keys_ && keyboard->fetch_count() != *self->fetches_before_keys_;
    if (!fetched && std::chrono::steady_clock::now() < give_up) return self->restore_once_fetched(give_up);
    self->main_loop_->post_after(fetched ? kPauseAfterFetch : 0ms, [weak, count] {
      const auto self = weak.lock();
      if (!self || self->change_count() != count) return;
      if (auto waiting = self->waiting_restore_.replace(std::nullopt)) self->offer(std::move(*waiting));
    });
  });
}

bool RemoteClipboard::set_text(std::string_view text) {
  fetches_before_keys_.reset();
  waiting_restore_.replace(std::nullopt);
  // A paste right after the program's start finds the session still opening.
  const auto keyboard = session_->get();
  return keyboard && keyboard->offer_text(std::string(text));
}

std::uint64_t RemoteClipboard::change_count() {
  const auto keyboard = session_->current();
  return keyboard ? keyboard->change_count() : 0;
}

void RemoteClipboard::expect_paste() {
  // The desktop's own shell, and clipboard managers, fetch each new offer at once: only a fetch after the keys is the
  // paste's.
  if (const auto keyboard = session_->current()) fetches_before_keys_ = keyboard->fetch_count();
}

std::shared_ptr<Clipboard> make_clipboard_while_portals(std::shared_ptr<RemoteSession> session,
                                                        std::shared_ptr<Clipboard> remote,
                                                        std::shared_ptr<Clipboard> without_portals) {
  return std::make_shared<ClipboardWhilePortals>(std::move(session), std::move(remote), std::move(without_portals));
}

}  // namespace tq_platform::portal
