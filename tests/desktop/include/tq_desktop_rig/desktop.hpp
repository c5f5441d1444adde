#pragma once

#include "tq_desktop_rig/screen.hpp"
#include "tq_desktop_rig/session_bus.hpp"
#include "tq_desktop_rig/sound_server.hpp"
#include "tq_desktop_rig/target_app.hpp"

namespace tq_desktop_rig {

/// A whole desktop, private to one test. Its pieces set environment variables, so make them before starting threads or
/// the programs that should use them. Tests that use the rig carry the label `desktop`.
struct Desktop {
  Screen screen;
  SessionBus bus;
  SoundServer sound;
};

}  // namespace tq_desktop_rig
