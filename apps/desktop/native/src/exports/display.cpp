#include "exports/boundary.hpp"
#include "hud/announcements.hpp"

using namespace tq_native;
using tq_base::log::Level;

bool tq_mac_voiceover_enabled() {
  return with_runtime(false, [](BridgeRuntime& runtime) {
    const tq_platform::Backend& backend = runtime.backend;
    return ask_main(*backend.main_loop, [&] { return backend.display->is_screen_reader_running(); }).take();
  });
}

bool tq_mac_reduce_motion() {
  return with_runtime(false, [](BridgeRuntime& runtime) { return runtime.backend.display->options().reduce_motion; });
}

void tq_mac_announce_status(const char* status_key) {
  with_runtime([&](BridgeRuntime& runtime) {
    const tq_platform::Backend& backend = runtime.backend;
    auto text = accessibility_status::announcement(borrowed_text(status_key), backend.phrases);
    if (text) backend.main_loop->post([&backend, text = std::move(*text)] { backend.display->announce(text); });
  });
}

bool tq_mac_hud_update(const char* state_json) {
  if (!state_json) return false;
  return with_runtime(false, [&](BridgeRuntime& runtime) {
    auto state = HudRenderState::decode(borrowed_text(state_json));
    if (!state) {
      log_line(Level::Warn, "tq_mac_hud_update decode failed");
      return false;
    }
    log_line(Level::Debug, "tq_mac_hud_update visible={:d} recording={:d} processing={:d} mainThread={:d}",
             state->visible, state->is_recording, state->is_processing, runtime.is_main_thread());
    run_on_main(*runtime.backend.main_loop, [&runtime, state = std::move(*state)] { runtime.hud.update(state); });
    return true;
  });
}
