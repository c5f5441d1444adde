#include "display_loss.hpp"

#include <cstdio>
#include <cstdlib>

#include "tq_os_bridge/desktop_os_bridge.hpp"

// Last, since its macros collide with ordinary names.
#include <X11/Xlib.h>

namespace tq_host {

void restore_volume_when_display_is_lost() {
  XSetIOErrorHandler([](Display*) -> int {
    static_cast<void>(tq_os_bridge::create_default_bridge()->set_audio_ducking(false));
    std::fputs("Quelvo lost its display.\n", stderr);
    std::_Exit(1);
  });
}

}  // namespace tq_host
