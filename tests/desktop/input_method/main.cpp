// An input method of the headless compositor's seat, to measure committing text against pasting it. It prints "ready",
// or "unavailable" when another input method holds the seat. Each line of its input is "await", answered with
// "active" once a focused field has asked for input, or "commit TEXT", answered with "ok" once the compositor has
// handled the text; both answer "inactive" when no field asks for input.
#include <unistd.h>
#include <wayland-client.h>

#include <cstring>
#include <iostream>
#include <string>

#include "input-method-unstable-v2.h"

namespace {

struct Globals {
  wl_seat* seat = nullptr;
  zwp_input_method_manager_v2* manager = nullptr;
};

// Activation and the rest take effect only at "done", which also numbers the state that a commit answers.
struct State {
  bool pending_active = false, active = false, unavailable = false;
  std::uint32_t done = 0;
};

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  auto& globals = *static_cast<Globals*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals.seat) {
    globals.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, zwp_input_method_manager_v2_interface.name) == 0) {
    globals.manager = static_cast<zwp_input_method_manager_v2*>(
        wl_registry_bind(registry, name, &zwp_input_method_manager_v2_interface, 1));
  }
}

State& state_of(void* data) { return *static_cast<State*>(data); }

const zwp_input_method_v2_listener listener{
    .activate = [](void* data, zwp_input_method_v2*) { state_of(data).pending_active = true; },
    .deactivate = [](void* data, zwp_input_method_v2*) { state_of(data).pending_active = false; },
    .surrounding_text = [](void*, zwp_input_method_v2*, const char*, std::uint32_t, std::uint32_t) {},
    .text_change_cause = [](void*, zwp_input_method_v2*, std::uint32_t) {},
    .content_type = [](void*, zwp_input_method_v2*, std::uint32_t, std::uint32_t) {},
    .done =
        [](void* data, zwp_input_method_v2*) {
          auto& state = state_of(data);
          state.active = state.pending_active;
          ++state.done;
        },
    .unavailable = [](void* data, zwp_input_method_v2*) { state_of(data).unavailable = true; },
};

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return 1;
  Globals globals;
  static const wl_registry_listener registry_listener{.global = on_global, .global_remove = nullptr};
  wl_registry_add_listener(wl_display_get_registry(display), &registry_listener, &globals);
  wl_display_roundtrip(display);
  if (!globals.seat || !globals.manager) return 1;

  State state;
  auto* method = zwp_input_method_manager_v2_get_input_method(globals.manager, globals.seat);
  zwp_input_method_v2_add_listener(method, &listener, &state);
  if (wl_display_roundtrip(display) < 0) return 1;
  std::cout << (state.unavailable ? "unavailable" : "ready") << std::endl;

  for (std::string line; std::getline(std::cin, line);) {
    if (line == "await") {
      // The field asks once it has the focus; a second's roundtrips is as long as a test waits for that.
      for (int round = 0; round < 100; ++round) {
        if (wl_display_roundtrip(display) < 0) return 1;
        if (state.active || state.unavailable) break;
        usleep(10000);
      }
    } else if (line.starts_with("commit ")) {
      // The compositor drops a commit whose serial misses a "done", as when the field has just told of its text.
      if (wl_display_roundtrip(display) < 0) return 1;
      if (!state.active) {
        std::cout << "inactive" << std::endl;
        continue;
      }
      zwp_input_method_v2_commit_string(method, line.c_str() + 7);
      zwp_input_method_v2_commit(method, state.done);
      if (wl_display_roundtrip(display) < 0) return 1;
    } else if (wl_display_roundtrip(display) < 0) {
      return 1;
    }
    if (state.unavailable) {
      std::cout << "unavailable" << std::endl;
    } else if (!state.active) {
      std::cout << "inactive" << std::endl;
    } else {
      std::cout << (line == "await" ? "active" : "ok") << std::endl;
    }
  }
}
