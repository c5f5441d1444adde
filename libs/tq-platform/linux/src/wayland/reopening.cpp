#include "wayland/reopening.hpp"

#include "wayland/virtual_keyboard.hpp"

namespace tq_platform::wayland {

ReopeningClipboard::ReopeningClipboard(std::shared_ptr<Connection> connection,
                                       std::shared_ptr<DataControlClipboard> clipboard,
                                       std::shared_ptr<MainLoop> main_loop, const LinuxTimeLimits& limits)
    : main_loop_(main_loop),
      reopening_(std::move(connection), std::move(clipboard),
                 [main_loop = std::move(main_loop), limits](std::shared_ptr<Connection> fresh) {
                   return DataControlClipboard::open(std::move(fresh), main_loop, limits);
                 }) {}

Reopening<DataControlClipboard>::Current ReopeningClipboard::now() {
  // The main loop must not wait for a new connection, nor for the old clipboard's writers to end.
  if (!main_loop_->is_main_thread()) return reopening_.current();
  auto known = reopening_.known();
  if (known.ended) reopener_.post([this] { static_cast<void>(reopening_.current()); });
  return known;
}

ClipboardContents ReopeningClipboard::save() {
  const auto [clipboard, generation, ended] = now();
  return clipboard && !ended ? clipboard->save() : ClipboardContents{};
}

void ReopeningClipboard::restore(ClipboardContents contents) {
  const auto [clipboard, generation, ended] = now();
  if (!ended) {
    if (clipboard) clipboard->restore(std::move(contents));
    return;
  }
  // What we held went with the connection, so the user's contents are put back on the new one once it is open.
  reopener_.post([this, contents = std::move(contents)]() mutable {
    if (const auto fresh = reopening_.current().piece) fresh->restore(std::move(contents));
  });
}

bool ReopeningClipboard::set_text(std::string_view text) {
  const auto [clipboard, generation, ended] = now();
  return clipboard && !ended && clipboard->set_text(text);
}

std::uint64_t ReopeningClipboard::change_count() {
  // What we wrote went with the connection that ended: each new one counts on from above all that the old ones did,
  // and an ended one counts as its successor will.
  const auto [clipboard, generation, ended] = reopening_.known();
  if (ended) return (generation + 1) << 40;
  return (generation << 40) + (clipboard ? clipboard->change_count() : 0);
}

void ReopeningClipboard::expect_paste() {
  if (const auto [clipboard, generation, ended] = reopening_.known(); clipboard && !ended) clipboard->expect_paste();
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
