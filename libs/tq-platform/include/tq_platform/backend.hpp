#pragma once

#include <memory>

#include "tq_platform/phrases.hpp"

namespace tq_base {
class Clock;
}

namespace tq_platform {

class AudioCapture;
class Clipboard;
class Display;
class Focus;
class Keyboard;
class MainLoop;
class Mixer;
class Permissions;
class Recognizer;

/// All that one platform offers. No part is null: where a service is missing, its calls fail.
struct Backend {
  std::shared_ptr<MainLoop> main_loop;
  std::shared_ptr<Permissions> permissions;
  std::shared_ptr<Focus> focus;
  std::shared_ptr<Keyboard> keyboard;
  std::shared_ptr<Clipboard> clipboard;
  std::shared_ptr<Display> display;
  std::shared_ptr<AudioCapture> audio_capture;
  std::shared_ptr<Mixer> mixer;
  std::shared_ptr<Recognizer> recognizer;
  /// `system_clock()`, unless the back end steers time.
  std::shared_ptr<tq_base::Clock> clock = machine_clock();
  Phrases phrases;

 private:
  static std::shared_ptr<tq_base::Clock> machine_clock();
};

/// Makes it the process's back end, which is never replaced or destroyed. False when there already is one.
bool install_backend(Backend backend);

/// Null until one is installed. Safe from any thread.
const Backend* installed_backend();

}  // namespace tq_platform
