#include "tq_platform/linux/backend.hpp"

#include <gtk/gtk.h>

#include "gtk/clipboard.hpp"
#include "gtk/display.hpp"
#include "pulse/mixer.hpp"
#include "sphinx/recognizer.hpp"
#include "tq_base/environment.hpp"
#include "tq_platform/linux/audio_capture.hpp"
#include "tq_platform/permissions.hpp"
#include "x11/focus.hpp"
#include "x11/keyboard.hpp"

namespace tq_platform {
namespace {

/// Linux asks the user nothing: what can be done is allowed.
class LinuxPermissions final : public Permissions {
 public:
  explicit LinuxPermissions(bool reaches_keyboard) : reaches_keyboard_(reaches_keyboard) {}

  bool is_accessibility_trusted(bool) override { return reaches_keyboard_; }
  Authorization status(Permission) override { return Authorization::Authorized; }
  Authorization request(Permission permission, std::stop_token) override { return status(permission); }

 private:
  const bool reaches_keyboard_;
};

Phrases linux_phrases() {
  return {
      .recognizer_name = "PocketSphinx",
      .paste_keys = "Control V",
      .microphone_denied_advice = "Check the input device in your desktop's sound settings.",
      .system_audio_failed_advice = "Check that PulseAudio or PipeWire is running and has an output device.",
      .dictation_silent_microphone =
          "Microphone returned silent zeros — check the input device in your sound settings or unmute your mic.",
      .meeting_microphone_denied =
          "Quelvo cannot use the microphone. Check the input device in your desktop's sound settings, then try again.",
      .meeting_speech_denied =
          "Speech recognition is not available on this computer. Download a Whisper model in Models & Providers.",
      .meeting_silent_both =
          "Only silence was captured from the microphone and from system audio, so nothing was saved. Check that "
          "neither is muted, and that the right input and output are chosen in your desktop's sound settings.",
      .meeting_silent_microphone =
          "Only silence was captured from the microphone, so nothing was saved. Check that the microphone is not muted "
          "and that it is the chosen input in your desktop's sound settings.",
      .meeting_silent_system_audio =
          "Only silence was captured from system audio, so nothing was saved. If something was playing, check that it "
          "plays on the default output and that this is not muted, then try again.",
      .meeting_single_app_unsupported =
          "Recording a single app is not supported. System audio capture records everything this computer plays.",
  };
}

bool is_wayland_session() {
  return tq_base::environment_variable("XDG_SESSION_TYPE") == "wayland" ||
         !tq_base::environment_variable("WAYLAND_DISPLAY").value_or("").empty();
}

void add_wayland_caveats(Phrases& phrases) {
  phrases.hotkey_caveat =
      "On Wayland the hotkey is heard only while an X11 (XWayland) window has the focus; elsewhere, dictate from the "
      "tray.";
  phrases.insertion_caveat = "On Wayland, Quelvo can insert text only into X11 (XWayland) windows.";
}

}  // namespace

std::optional<Backend> make_linux_backend(const LinuxTimeLimits& limits) {
  // Wayland lets no client place its own window, or take the clipboard without the focus.
  gdk_set_allowed_backends("x11,*");
  // A locale's decimal comma would change how numbers are read and written everywhere.
  gtk_disable_setlocale();
  if (!gtk_init_check(nullptr, nullptr)) return std::nullopt;

  const auto main_loop = std::make_shared<gtk::GlibMainLoop>();
  const auto settings = std::make_shared<gtk::DesktopSettings>();
  const auto clipboard = std::make_shared<gtk::SelectionClipboard>(main_loop, limits);
  const auto keyboard = x11::make_keyboard(main_loop, limits, [clipboard] { clipboard->expect_paste(); });

  Backend backend;
  backend.main_loop = main_loop;
  backend.permissions = std::make_shared<LinuxPermissions>(x11::can_reach_keyboard());
  backend.focus = x11::make_focus(limits, [settings] { return settings->scale(); });
  backend.keyboard = keyboard;
  backend.clipboard = clipboard;
  backend.display = gtk::make_display(settings);
  backend.audio_capture = make_pulse_audio_capture(limits.sound_server);
  backend.mixer = pulse::make_mixer(limits.sound_server);
  backend.recognizer = sphinx::make_recognizer(TQ_SPEECH_MODELS "/en-us");
  backend.phrases = linux_phrases();
  if (is_wayland_session()) add_wayland_caveats(backend.phrases);
  return backend;
}

}  // namespace tq_platform
