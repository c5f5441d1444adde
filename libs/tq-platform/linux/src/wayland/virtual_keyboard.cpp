#include "wayland/virtual_keyboard.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <vector>

#include "tq_base/files.hpp"

namespace tq_platform::wayland {
namespace {

std::uint32_t now_in_milliseconds() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::vector<KeyMove> stroke_moves(Keymap::Stroke stroke) {
  if (!stroke.shifted) return {{stroke.code, true}, {stroke.code, false}};
  return {{evdev::kLeftShift, true}, {stroke.code, true}, {stroke.code, false}, {evdev::kLeftShift, false}};
}

}  // namespace

std::unique_ptr<VirtualKeyboard> VirtualKeyboard::open(std::shared_ptr<Connection> connection,
                                                       std::chrono::milliseconds time_limit) {
  auto keymap = Keymap::us();
  if (!keymap || !connection->seat()) return nullptr;
  auto* keyboard = connection->request([&]() -> zwp_virtual_keyboard_v1* {
    auto* manager =
        static_cast<zwp_virtual_keyboard_manager_v1*>(connection->bind(zwp_virtual_keyboard_manager_v1_interface, 1));
    if (!manager) return nullptr;
    auto* created = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, connection->seat());
    zwp_virtual_keyboard_manager_v1_destroy(manager);
    return created;
  });
  if (!keyboard) return nullptr;
  auto made =
      std::unique_ptr<VirtualKeyboard>(new VirtualKeyboard(connection, time_limit, std::move(*keymap), keyboard));
  // A compositor that refuses us ends the connection.
  if (!connection->sync(time_limit)) return nullptr;
  return made;
}

VirtualKeyboard::VirtualKeyboard(std::shared_ptr<Connection> connection, std::chrono::milliseconds time_limit,
                                 Keymap keymap, zwp_virtual_keyboard_v1* keyboard)
    : connection_(std::move(connection)),
      time_limit_(time_limit),
      keymap_(std::move(keymap)),
      keyboard_(keyboard),
      state_(xkb_state_new(keymap_.compiled())) {
  connection_->request([&] { upload(keymap_.text()); });
}

VirtualKeyboard::~VirtualKeyboard() {
  connection_->request([&] { zwp_virtual_keyboard_v1_destroy(keyboard_); });
}

bool VirtualKeyboard::upload(const std::string& keymap_text) {
  const tq_base::FileDescriptor file(memfd_create("keymap", MFD_CLOEXEC));
  // The compositor reads it as a C string.
  if (!file.is_open() || !file.write_all({keymap_text.c_str(), keymap_text.size() + 1})) return false;
  zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, file.number(),
                                 static_cast<std::uint32_t>(keymap_text.size() + 1));
  return true;
}

void VirtualKeyboard::move(KeyMove key) {
  constexpr std::uint32_t xkb_offset = 8;
  zwp_virtual_keyboard_v1_key(keyboard_, now_in_milliseconds(), key.code,
                              key.down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
  if (key.down)
    held_.insert(key.code);
  else
    held_.erase(key.code);
  const auto changed = xkb_state_update_key(state_.get(), key.code + xkb_offset, key.down ? XKB_KEY_DOWN : XKB_KEY_UP);
  if (changed & XKB_STATE_MODS_EFFECTIVE) {
    const auto mods = [&](xkb_state_component part) { return xkb_state_serialize_mods(state_.get(), part); };
    zwp_virtual_keyboard_v1_modifiers(keyboard_, mods(XKB_STATE_MODS_DEPRESSED), mods(XKB_STATE_MODS_LATCHED),
                                      mods(XKB_STATE_MODS_LOCKED), 0);
  }
}

bool VirtualKeyboard::send(std::span<const KeyMove> moves) {
  const bool sent = connection_->request([&] {
    // A compositor may put the user's layout in the place of our keymap when it changes, and the paste keys would then
    // give other letters. Not while keys are down: the compositor would forget them.
    if (held_.empty() && !upload(keymap_.text())) return false;
    for (const KeyMove key : moves) move(key);
    return true;
  });
  return sent && connection_->sync(time_limit_);
}

bool VirtualKeyboard::type(std::u32string_view text) {
  while (!text.empty()) {
    if (!type_some(text)) return false;
  }
  return connection_->sync(time_limit_);
}

bool VirtualKeyboard::type_some(std::u32string_view& text) {
  std::u32string borrowed;
  std::vector<KeyMove> moves;
  for (; !text.empty(); text.remove_prefix(1)) {
    auto stroke = keymap_.stroke_for(text.front());
    if (!stroke) {
      if (borrowed.size() == keymap_.spare_key_count()) break;
      stroke = Keymap::Stroke{keymap_.spare_key(borrowed.size())};
      borrowed += text.front();
    }
    moves.append_range(stroke_moves(*stroke));
  }
  if (moves.empty()) return false;
  // An application reads its keymap event before the keys that follow, so the borrowed meanings need not outlast them.
  // Given each time, as a change of layout may have replaced it.
  return connection_->request([&] {
    if (!upload(borrowed.empty() ? keymap_.text() : keymap_.with_spare_keys(borrowed))) return false;
    for (const KeyMove key : moves) move(key);
    return borrowed.empty() || upload(keymap_.text());
  });
}

}  // namespace tq_platform::wayland
