#pragma once

#include "tq_platform/backend.hpp"
#include "tq_platform/scripted/audio_capture.hpp"
#include "tq_platform/scripted/clipboard.hpp"
#include "tq_platform/scripted/display.hpp"
#include "tq_platform/scripted/focus.hpp"
#include "tq_platform/scripted/keyboard.hpp"
#include "tq_platform/scripted/main_loop.hpp"
#include "tq_platform/scripted/mixer.hpp"
#include "tq_platform/scripted/permissions.hpp"
#include "tq_platform/scripted/recognizer.hpp"

namespace tq_platform {

/// A desktop in memory, on which at first everything works. Each part has a `script` that a test may change and a
/// `record` of what was asked of it. Copies share the parts.
struct ScriptedBackend {
  std::shared_ptr<tq_base::ManualClock> clock;
  std::shared_ptr<ScriptedMainLoop> main_loop;
  std::shared_ptr<ScriptedPermissions> permissions;
  std::shared_ptr<ScriptedFocus> focus;
  std::shared_ptr<ScriptedKeyboard> keyboard;
  std::shared_ptr<ScriptedClipboard> clipboard;
  std::shared_ptr<ScriptedDisplay> display;
  std::shared_ptr<ScriptedAudioCapture> audio_capture;
  std::shared_ptr<ScriptedMixer> mixer;
  std::shared_ptr<ScriptedRecognizer> recognizer;

  ScriptedBackend();

  Backend backend() const;

  /// A new one, installed for the rest of the process. Aborts when the process already has a back end.
  static ScriptedBackend install();
};

}  // namespace tq_platform
