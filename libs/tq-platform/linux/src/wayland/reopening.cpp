#include "wayland/reopening.hpp"

#include "wayland/virtual_keyboard.hpp"

namespace tq_platform::wayland {

ReopeningClipboard::ReopeningClipboard(std::shared_ptr<Connection> connection,
                                       std::shared_ptr<DataControlClipboard> clipboard,
                                       std::shared_ptr<MainLoop> main_loop, const LinuxTimeLimits& limits)
    : reopening_(std::move(connection), std::move(clipboard),
                 [main_loop = std::move(main_loop), limits](std::shared_ptr<Connection> fresh) {
                   return DataControlClipboard::open(std::move(fresh), main_loop, limits);
                 }) {}

ClipboardContents ReopeningClipboard::save() {
  const auto clipboard = reopening_.current().piece;
  return clipboard ? clipboard->save() : ClipboardContents{};
}

void ReopeningClipboard::restore(ClipboardContents contents) {
  if (const auto clipboard = reopening_.current().piece) clipboard->restore(std::move(contents));
}

bool ReopeningClipboard::set_text(std::string_view text) {
  const auto clipboard = reopening_.current().piece;
  return clipboard && clipboard->set_text(text);
}

std::uint64_t ReopeningClipboard::change_count() {
  // What we wrote went with the connection that ended: each new one counts on from above all that the old ones did.
  const auto [clipboard, generation] = reopening_.current();
  return (generation << 40) + (clipboard ? clipboard->change_count() : 0);
}

void ReopeningClipboard::expect_paste() {
  if (const auto clipboard = reopening_.current().piece) clipboard->expect_paste();
}

ReopeningKeys::ReopeningKeys(std::shared_ptr<Connection> connection, std::shared_ptr<KeySender> keys,
                             std::chrono::milliseconds time_limit)
    : reopening_(std::move(connection), std::move(keys),
                 [time_limit](std::shared_ptr<Connection> fresh) -> std::shared_ptr<KeySender> {
                   return VirtualKeyboard::open(std::move(fresh), time_limit);
                 }) {}

bool ReopeningKeys::send(std::span<const KeyMove> moves) {
  const auto keys = reopening_.current().piece;
  return keys && keys->send(moves);
}

bool ReopeningKeys::type(std::u32string_view text) {
  const auto keys = reopening_.current().piece;
  return keys && keys->type(text);
}

std::optional<std::string> ReopeningKeys::why_unavailable() const {
  if (const auto keys = reopening_.current().piece) return keys->why_unavailable();
  return "The compositor closed Quelvo's connection and refused the virtual keyboard on a new one.";
}

}  // namespace tq_platform::wayland
