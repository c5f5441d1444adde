#pragma once

#include "background_tasks.hpp"
#include "capture/controller.hpp"
#include "hotkey/tap.hpp"
#include "hud/controller.hpp"
#include "injection/text_injector.hpp"
#include "sound/ducker.hpp"
#include "speech/live.hpp"

namespace tq_native {

/// How long the C functions keep their callers at most.
struct TimeLimits {
  std::chrono::milliseconds main_thread_hop = std::chrono::seconds(2);
  std::chrono::milliseconds unmute_permission = std::chrono::seconds(15);
  std::chrono::milliseconds stt_permissions = std::chrono::seconds(20);
  std::chrono::milliseconds meeting_permissions = std::chrono::seconds(60);
  std::chrono::milliseconds dictation = std::chrono::seconds(30);
  std::chrono::milliseconds meeting_chunk = std::chrono::seconds(60);
};

/// What outlives a single call of the C interface.
struct BridgeRuntime {
  /// Made on first use and never destroyed. Null while no back end is installed.
  static BridgeRuntime* shared();

  bool is_main_thread() const { return backend.main_loop->is_main_thread(); }

  const tq_platform::Backend& backend;
  TimeLimits limits;
  TextInjector injector{backend};
  AudioDucker audio_ducker{*backend.mixer, default_ducking_record()};
  FloatingHUDController hud{backend};
  MeetingCaptureController meeting_capture{backend};
  tq_base::Guarded<std::unique_ptr<HotkeyTap>> hotkey;
  BackgroundTasks background;
  LiveRecognitions live_recognitions{backend, background};
};

}  // namespace tq_native
