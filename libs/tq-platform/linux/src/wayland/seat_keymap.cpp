#include "wayland/seat_keymap.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "tq_base/files.hpp"

namespace tq_platform::wayland {
std::shared_ptr<SeatKeymap> SeatKeymap::open(std::shared_ptr<Connection> connection,
                                             std::chrono::milliseconds time_limit) {
  static const wl_keyboard_listener listener{
      .keymap = on_keymap,
      .enter = [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {},
      .leave = [](void*, wl_keyboard*, std::uint32_t, wl_surface*) {},
      .key = [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
      .modifiers = [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                      std::uint32_t) {},
      .repeat_info = [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
  };
  auto seat_keymap = std::shared_ptr<SeatKeymap>(new SeatKeymap(connection));
  // In one request: the keymap is the keyboard's first event, and one without its listener is lost.
  const bool has_keyboard = connection->request([&] {
    if (!connection->seat()) return false;
    seat_keymap->keyboard_ = wl_seat_get_keyboard(connection->seat());
    wl_keyboard_add_listener(seat_keymap->keyboard_, &listener, seat_keymap.get());
    return true;
  });
  if (!has_keyboard) return nullptr;
  // So that a paste soon after the start knows the layouts.
  connection->sync(time_limit);
  return seat_keymap;
}

SeatKeymap::SeatKeymap(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {}

SeatKeymap::~SeatKeymap() {
  if (keyboard_) connection_->request([&] { wl_keyboard_destroy(keyboard_); });
}

void SeatKeymap::on_keymap(void* self, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
  auto& seat_keymap = *static_cast<SeatKeymap*>(self);
  const tq_base::FileDescriptor file(fd);
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || !seat_keymap.context_ || size == 0) return;
  void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (text == MAP_FAILED) return;
  // The compositor ends it with a null character.
  const char* bytes = static_cast<const char*>(text);
  XkbKeymap keymap(xkb_keymap_new_from_buffer(seat_keymap.context_.get(), bytes, strnlen(bytes, size),
                                              XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
  munmap(text, size);
  if (keymap) *seat_keymap.keymap_.lock() = std::move(keymap);
}

bool SeatKeymap::has_key_for(xkb_keysym_t symbol) const {
  const auto keymap = keymap_.lock();
  if (!*keymap) return true;
  xkb_keymap* map = keymap->get();
  for (xkb_keycode_t key = xkb_keymap_min_keycode(map); key <= xkb_keymap_max_keycode(map); ++key) {
    for (xkb_layout_index_t layout = 0; layout < xkb_keymap_num_layouts_for_key(map, key); ++layout) {
      for (xkb_level_index_t level = 0; level < xkb_keymap_num_levels_for_key(map, key, layout); ++level) {
        const xkb_keysym_t* symbols = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(map, key, layout, level, &symbols);
        if (std::find(symbols, symbols + count, symbol) != symbols + count) return true;
      }
    }
  }
  return false;
}

}  // namespace tq_platform::wayland
