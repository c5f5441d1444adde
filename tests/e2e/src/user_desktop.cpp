#include "tq_e2e/user_desktop.hpp"

#include <format>

#include "tq_test/check.hpp"

namespace tq_e2e {

void await_open_microphone(const tq_desktop_rig::SoundServer& sound) {
  if (!tq_test::eventually([&] { return sound.recordings() > 0; })) tq_test::abandon("the microphone never opened");
}

void UserDesktop::await_open_microphone() const { tq_e2e::await_open_microphone(sound); }

void UserDesktop::say(const tq_desktop_rig::Sound& words) const {
  await_open_microphone();
  sound.speak(words);
}

void UserDesktop::dictate(const tq_desktop_rig::Sound& words) const {
  press_hotkey();
  say(words);
  release_hotkey();
}

std::vector<std::string> WaylandUserDesktop::hotkey_bindings() {
  const std::string program = launcher().string();
  // As the Personalization page writes them.
  return {std::format("bindsym --no-repeat Control+Shift+space exec \"'{}' --dictation press\"", program),
          std::format("bindsym --release Control+Shift+space exec \"'{}' --dictation release\"", program),
          // Held past the compositor's repeat delay, as a tap on a loaded machine can be, a binding without
          // --no-repeat runs its command again.
          std::format("bindsym --no-repeat Control+Shift+t exec \"'{}' --dictation toggle\"", program)};
}

void WaylandUserDesktop::say(const tq_desktop_rig::Sound& words) const {
  await_open_microphone(sound);
  sound.speak(words);
}

void WaylandUserDesktop::dictate(const tq_desktop_rig::Sound& words) {
  press_hotkey();
  say(words);
  release_hotkey();
}

void select_service(DrivenApp& app, std::string_view slot, const tq_test::LoopbackServer& server,
                    std::string_view model) {
  app.ok("save_byok_key", std::format(R"({{"input": {{"kind": "open_ai", "account": "{}", "api_key": "test-key",
                                          "endpoint": "{}", "model_name": "{}"}}}})",
                                      slot, server.url("/v1").text(), model));
  app.ok("set_active_provider",
         std::format(R"({{"input": {{"slot": "{0}", "provider_kind": "byok", "target_id": "{0}"}}}})", slot));
}

}  // namespace tq_e2e
