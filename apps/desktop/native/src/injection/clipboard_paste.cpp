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
  auto contents = ask_main(*backend_.main_loop, [this] { return take_pending_contents(); }).take();
  // Saved here too: the main thread must stay free to answer for a clipboard that this program holds.
  if (!contents) contents = saved_users_contents();
  const auto written = ask_main(*backend_.main_loop, [&] { return write_text(text, std::move(*contents)); }).take();
  if (!written) return false;
  // Paused here, with the main thread free: what fetches each new text at once, as the desktop's shell and clipboard
  // managers do, has then been heard of before the keys go down.
  backend_.clock->sleep_for(kPauseBeforeKeys, {});
  // Asked here and not on the main thread, which must not wait for another program; the save may have taken long
  // enough for a prompt to take the focus.
  if (!may_press_keys()) {
    ask_main(*backend_.main_loop, [&] {
      restore_if_untouched(*written);
      return true;
    }).take();
    return false;
  }
  return ask_main(*backend_.main_loop, [&] { return press_keys(*written, restore_delay); }).take();
}

std::optional<std::uint64_t> ClipboardPaster::write_text(std::string_view text,
                                                         tq_platform::ClipboardContents contents) {
  tq_platform::Clipboard& clipboard = *backend_.clipboard;
  if (!clipboard.set_text(text)) {
    clipboard.restore(std::move(contents));
    return std::nullopt;
  }
  const std::uint64_t change_count = clipboard.change_count();
  pending_ = {std::move(contents), change_count};
  return change_count;
}

bool ClipboardPaster::press_keys(std::uint64_t change_count, std::chrono::milliseconds restore_delay) {
  if (!backend_.keyboard->press_paste_chord(kKeysHeldFor)) {
    restore_if_untouched(change_count);
    return false;
  }
  backend_.main_loop->post_after(restore_delay, [this, change_count] { restore_if_untouched(change_count); });
  return true;
}

std::optional<tq_platform::ClipboardContents> ClipboardPaster::take_pending_contents() {
  // While the last paste's text is still on the clipboard, the user's contents are the ones saved then.
  auto pending = std::exchange(pending_, std::nullopt);
  if (pending && pending->change_count == backend_.clipboard->change_count()) return std::move(pending->contents);
  return std::nullopt;
}

tq_platform::ClipboardContents ClipboardPaster::saved_users_contents() {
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
