// The keyboard and pointer of a headless compositor, which has none of its own. They stay attached for as long as it
// runs, since an application that appears before any keyboard gets no focus, and a keyboard's first keys may be lost.
// Each line of its input is "down NAME" or "up NAME", NAME being an XKB key symbol of the US layout, or "click X Y" in
// the layout's pixels, whose size is given as "WIDTH HEIGHT" at start; it answers "ok" once the compositor has handled
// it, or "unknown".
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstring>
#include <iostream>
#include <string>

#include "virtual-keyboard-unstable-v1.h"
#include "wlr-virtual-pointer-unstable-v1.h"

namespace {

struct Globals {
  wl_seat* seat = nullptr;
  zwp_virtual_keyboard_manager_v1* manager = nullptr;
  zwlr_virtual_pointer_manager_v1* pointers = nullptr;
};

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  auto& globals = *static_cast<Globals*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals.seat) {
    globals.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
    globals.manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
  } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
    globals.pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  }
}

xkb_keycode_t key_for(xkb_keymap* keymap, xkb_keysym_t symbol) {
  for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= xkb_keymap_max_keycode(keymap); ++key) {
    for (xkb_level_index_t level = 0; level < 2; ++level) {
      const xkb_keysym_t* symbols = nullptr;
      if (xkb_keymap_key_get_syms_by_level(keymap, key, 0, level, &symbols) == 1 && symbols[0] == symbol) return key;
    }
  }
  return 0;
}

std::uint32_t milliseconds() {
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

}  // namespace

int main(int count, char** arguments) {
  if (count != 3) return 2;
  const auto layout_width = static_cast<std::uint32_t>(std::stoul(arguments[1]));
  const auto layout_height = static_cast<std::uint32_t>(std::stoul(arguments[2]));
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return 1;
  Globals globals;
  static const wl_registry_listener listener{.global = on_global, .global_remove = nullptr};
  wl_registry_add_listener(wl_display_get_registry(display), &listener, &globals);
  wl_display_roundtrip(display);
  if (!globals.seat || !globals.manager || !globals.pointers) return 1;

  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  const xkb_rule_names names{.rules = "evdev", .model = "pc105", .layout = "us", .variant = "", .options = ""};
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  xkb_state* state = xkb_state_new(keymap);
  char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  const std::size_t size = std::strlen(text) + 1;
  const int file = memfd_create("keymap", MFD_CLOEXEC);
  if (file < 0 || write(file, text, size) != static_cast<ssize_t>(size)) return 1;

  auto* keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.manager, globals.seat);
  zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, file, static_cast<std::uint32_t>(size));
  auto* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.pointers, globals.seat);
  if (wl_display_roundtrip(display) < 0) return 1;
  std::cout << "ready" << std::endl;

  std::string verb;
  while (std::cin >> verb) {
    if (verb == "click") {
      // An absolute position is a share of the whole layout, so the extent is its size.
      std::uint32_t x = 0, y = 0;
      std::cin >> x >> y;
      zwlr_virtual_pointer_v1_motion_absolute(pointer, milliseconds(), x, y, layout_width, layout_height);
      zwlr_virtual_pointer_v1_frame(pointer);
      for (const auto state : {WL_POINTER_BUTTON_STATE_PRESSED, WL_POINTER_BUTTON_STATE_RELEASED}) {
        zwlr_virtual_pointer_v1_button(pointer, milliseconds(), BTN_LEFT, state);
        zwlr_virtual_pointer_v1_frame(pointer);
      }
      if (wl_display_roundtrip(display) < 0) return 1;
      std::cout << "ok" << std::endl;
      continue;
    }
    std::string name;
    std::cin >> name;
    const xkb_keycode_t key = key_for(keymap, xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS));
    if (key == 0 || (verb != "down" && verb != "up")) {
      std::cout << "unknown" << std::endl;
      continue;
    }
    const bool down = verb == "down";
    zwp_virtual_keyboard_v1_key(keyboard, milliseconds(), key - 8,
                                down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    xkb_state_update_key(state, key, down ? XKB_KEY_DOWN : XKB_KEY_UP);
    zwp_virtual_keyboard_v1_modifiers(keyboard, xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED),
                                      xkb_state_serialize_mods(state, XKB_STATE_MODS_LATCHED),
                                      xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED), 0);
    if (wl_display_roundtrip(display) < 0) return 1;
    std::cout << "ok" << std::endl;
  }
}
