#include "tq_platform/scripted/backend.hpp"

#include <cstdlib>

namespace tq_platform {

ScriptedBackend::ScriptedBackend()
    : clock(std::make_shared<tq_base::ManualClock>()),
      main_loop(std::make_shared<ScriptedMainLoop>(clock)),
      permissions(std::make_shared<ScriptedPermissions>()),
      focus(std::make_shared<ScriptedFocus>()),
      keyboard(std::make_shared<ScriptedKeyboard>(main_loop)),
      clipboard(std::make_shared<ScriptedClipboard>()),
      display(std::make_shared<ScriptedDisplay>()),
      audio_capture(std::make_shared<ScriptedAudioCapture>()),
      mixer(std::make_shared<ScriptedMixer>()),
      recognizer(std::make_shared<ScriptedRecognizer>()) {}

Backend ScriptedBackend::backend() const {
  return {main_loop, permissions, focus, keyboard, clipboard, display, audio_capture, mixer, recognizer, clock};
}

ScriptedBackend ScriptedBackend::install() {
  ScriptedBackend scripted;
  if (!install_backend(scripted.backend())) std::abort();
  return scripted;
}

}  // namespace tq_platform
