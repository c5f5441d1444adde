#include "injection/clipboard_paste.hpp"

#include "main_thread.hpp"
#include "tq_base/clock.hpp"
#include "tq_platform/keyboard.hpp"

namespace tq_native {

using namespace std::chrono_literals;

constexpr auto kPauseBeforeKeys = 12ms;
constexpr auto kKeysHeldFor = 8ms;

bool ClipboardPaster::paste(std::string_view text, std::chrono::milliseconds restore_delay,
                            const std::function<bool()>& may_press_keys) {
  // The hotkey may still be down. Wait here, so that the main thread doesn't.
  if (!backend_.keyboard->wait_for_modifier_release()) return false;
  return ask_main(*backend_.main_loop, [&] { return paste_on_main_thread(text, restore_delay, may_press_keys); })
      .take();
}

bool ClipboardPaster::paste_on_main_thread(std::string_view text, std::chrono::milliseconds restore_delay,
                                           const std::function<bool()>& may_press_keys) {
  tq_platform::Clipboard& clipboard = *backend_.clipboard;
  auto contents = take_users_contents();
  const bool written = clipboard.set_text(text);
  const std::uint64_t change_count = clipboard.change_count();
  // The save may have taken a while, long enough for a prompt to take the focus.
  if (!written || !may_press_keys() || !press_paste_chord()) {
    clipboard.restore(std::move(contents));
    return false;
  }
  pending_ = {std::move(contents), change_count};
  backend_.main_loop->post_after(restore_delay, [this, change_count] { restore_if_untouched(change_count); });
  return true;
}

bool ClipboardPaster::press_paste_chord() {
  backend_.clock->sleep_for(kPauseBeforeKeys, {});
  return backend_.keyboard->press_paste_chord(kKeysHeldFor);
}

tq_platform::ClipboardContents ClipboardPaster::take_users_contents() {
  // While the last paste's text is still on the clipboard, the user's contents are the ones saved then.
  auto pending = std::exchange(pending_, std::nullopt);
  if (pending && pending->change_count == backend_.clipboard->change_count()) return std::move(pending->contents);
  auto contents = backend_.clipboard->save();
  std::erase_if(contents, [](const tq_platform::SavedPasteboardItem& item) { return item.payloads.empty(); });
  return contents;
}

void ClipboardPaster::restore_if_untouched(std::uint64_t change_count) {
  const bool taken_over = !pending_ || pending_->change_count != change_count;
  if (taken_over) return;
  auto contents = std::move(pending_->contents);
  pending_.reset();
  if (backend_.clipboard->change_count() == change_count) backend_.clipboard->restore(std::move(contents));
}

}  // namespace tq_native
