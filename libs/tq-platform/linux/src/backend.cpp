#include "tq_platform/linux/backend.hpp"

#include <gtk/gtk.h>

#include "gtk/clipboard.hpp"
#include "gtk/display.hpp"
#include "portal/remote_clipboard.hpp"
#include "portal/remote_keys.hpp"
#include "portal/shortcut_binders.hpp"
#include "pulse/mixer.hpp"
#include "sphinx/recognizer.hpp"
#include "tq_base/environment.hpp"
#include "tq_base/log.hpp"
#include "tq_platform/linux/audio_capture.hpp"
#include "tq_platform/permissions.hpp"
#include "wayland/data_control.hpp"
#include "wayland/focus.hpp"
#include "wayland/keyboard.hpp"
#include "wayland/plasma_windows.hpp"
#include "wayland/reopening.hpp"
#include "wayland/virtual_keyboard.hpp"
#include "x11/focus.hpp"
#include "x11/keyboard.hpp"

namespace tq_platform {
namespace {

/// Linux asks the user nothing, but for the desktop's remote keyboard: what can be done is allowed.
class LinuxPermissions final : public Permissions {
 public:
  /// `ask_again` runs at each prompt, for a question that the user refused.
  explicit LinuxPermissions(bool reaches_keyboard, std::function<void()> ask_again = {})
      : reaches_keyboard_(reaches_keyboard), ask_again_(std::move(ask_again)) {}

  bool is_accessibility_trusted(bool prompt) override {
    if (prompt && ask_again_) ask_again_();
    return reaches_keyboard_;
  }
  Authorization status(Permission) override { return Authorization::Authorized; }
  Authorization request(Permission permission, std::stop_token) override { return status(permission); }

 private:
  const bool reaches_keyboard_;
  const std::function<void()> ask_again_;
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

/// A Wayland session whose compositor we can't reach leaves us only the X11 windows of Xwayland.
void add_xwayland_caveats(Phrases& phrases) {
  phrases.hotkey_caveat =
      "On Wayland the hotkey is heard only while an X11 (XWayland) window has the focus; elsewhere, dictate from the "
      "tray.";
  phrases.insertion_caveat = "On Wayland, Quelvo can insert text only into X11 (XWayland) windows.";
}

/// The parts that need no display server.
Backend common_parts(const LinuxTimeLimits& limits, std::shared_ptr<gtk::GlibMainLoop> main_loop,
                     std::shared_ptr<gtk::DesktopSettings> settings) {
  Backend backend;
  backend.main_loop = std::move(main_loop);
  backend.display = gtk::make_display(std::move(settings));
  backend.audio_capture = make_pulse_audio_capture(limits.sound_server);
  backend.mixer = pulse::make_mixer(limits.sound_server);
  backend.recognizer = sphinx::make_recognizer(TQ_SPEECH_MODELS "/en-us");
  backend.phrases = linux_phrases();
  return backend;
}

Backend x11_backend(const LinuxTimeLimits& limits, std::shared_ptr<gtk::GlibMainLoop> main_loop,
                    std::shared_ptr<gtk::DesktopSettings> settings) {
  const auto clipboard = std::make_shared<gtk::SelectionClipboard>(main_loop, limits);
  Backend backend = common_parts(limits, main_loop, settings);
  backend.permissions = std::make_shared<LinuxPermissions>(x11::can_reach_keyboard());
  backend.focus = x11::make_focus(limits, [settings] { return settings->scale(); });
  backend.keyboard = x11::make_keyboard(main_loop, limits, [clipboard] { clipboard->expect_paste(); });
  backend.clipboard = clipboard;
  if (is_wayland_session()) add_xwayland_caveats(backend.phrases);
  return backend;
}

using ActiveWindow = std::function<std::optional<wayland::Toplevel>()>;

/// The wlr protocol that wlroots compositors offer, else KWin's own.
ActiveWindow window_list_on(const std::shared_ptr<wayland::Connection>& connection,
                            std::chrono::milliseconds time_limit) {
  if (std::shared_ptr toplevels = wayland::Toplevels::open(connection, time_limit))
    return [toplevels] { return toplevels->active(); };
  if (std::shared_ptr windows = wayland::PlasmaWindows::open(connection, time_limit))
    return [windows] { return windows->active(); };
  return nullptr;
}

/// Once the compositor has ended the connection, the active window is unknown until a new connection tells it.
ActiveWindow active_window_teller(std::shared_ptr<wayland::Connection> connection, const LinuxTimeLimits& limits) {
  const auto open = [time_limit = limits.accessibility_request](
                        std::shared_ptr<wayland::Connection> on) -> std::shared_ptr<ActiveWindow> {
    auto active = window_list_on(on, time_limit);
    return active ? std::make_shared<ActiveWindow>(std::move(active)) : nullptr;
  };
  auto first = open(connection);
  if (!first) return nullptr;
  const auto reopening =
      std::make_shared<wayland::Reopening<ActiveWindow>>(std::move(connection), std::move(first), open);
  return [reopening]() -> std::optional<wayland::Toplevel> {
    const auto active = reopening->current().piece;
    return active ? (*active)() : std::nullopt;
  };
}

/// The compositor's own protocols where it offers them. Where it does not, a desktop portal's pieces take their place.
Backend wayland_backend(const LinuxTimeLimits& limits, std::shared_ptr<gtk::GlibMainLoop> main_loop,
                        std::shared_ptr<gtk::DesktopSettings> settings, std::shared_ptr<wayland::Connection> connection,
                        std::string_view app_id, const std::shared_ptr<DialogParent>& dialog_parent) {
  const std::shared_ptr<Focus> focus = wayland::make_focus(limits, active_window_teller(connection, limits));
  wayland::KeyboardPieces keys;
  // The keys and the clipboard move to a new connection when theirs ends.
  if (std::shared_ptr<wayland::KeySender> virtual_keyboard =
          wayland::VirtualKeyboard::open(connection, limits.text_delivery))
    keys.keys = std::make_shared<wayland::ReopeningKeys>(connection, std::move(virtual_keyboard), limits.text_delivery);
  // A compositor that refuses the virtual keyboard may end the connection for it. The window list then opens a new
  // one of its own, and the clipboard needs one that lives.
  if (connection->is_broken()) connection = wayland::Connection::open();
  std::shared_ptr<wayland::ReopeningClipboard> data_control;
  if (connection) {
    if (auto opened = wayland::DataControlClipboard::open(connection, main_loop, limits))
      data_control = std::make_shared<wayland::ReopeningClipboard>(connection, std::move(opened), main_loop, limits);
  }

  // Watched rather than called, since on a slow login they come long after us, and they may be restarted.
  const auto portals = app_id.empty() ? nullptr : portal::PortalWatch::start(std::string(app_id));
  portal::ParentWindow parent_window;
  if (dialog_parent)
    parent_window = [dialog_parent, wait = limits.dialog_parent] { return dialog_parent->await(wait); };
  if (portals) {
    keys.chords = portal::make_shortcut_binders(portals, limits.text_delivery, limits.portal_answer, parent_window);
  }
  std::shared_ptr<portal::RemoteSession> remote;
  // Only where the compositor lacks its own: the desktop asks the user before the first remote session.
  if (portals && (!keys.keys || !data_control)) {
    remote = std::make_shared<portal::RemoteSession>(
        nullptr,
        portal::RemoteKeyboard::Options{.token_file = portal::RemoteKeyboard::default_token_file(app_id),
                                        .time_limit = limits.portal_answer,
                                        .parent_window = parent_window},
        limits.text_delivery);
    // Started as the portals come, so that the one question comes at start and the clipboard is followed before the
    // first paste.
    portals->follow([remote](const std::shared_ptr<const portal::Portals>& now) {
      remote->use(now && now->remote_desktop_version > 0 ? now->bus : nullptr);
    });
    if (!keys.keys)
      keys.keys = portal::make_remote_key_sender(
          remote, connection ? wayland::SeatKeymap::open(connection, limits.accessibility_request) : nullptr);
  }

  std::shared_ptr<Clipboard> clipboard;
  std::function<void()> before_paste;
  if (data_control) {
    before_paste = [data_control] { data_control->expect_paste(); };
    clipboard = std::move(data_control);
  } else {
    // The toolkit's clipboard reaches only the application that has the focus.
    auto selection = std::make_shared<gtk::SelectionClipboard>(main_loop, limits);
    if (remote) {
      const auto remote_clipboard = std::make_shared<portal::RemoteClipboard>(
          remote, main_loop,
          portal::RemoteClipboard::Limits{
              .save = limits.clipboard_save, .save_bytes = limits.clipboard_bytes, .delivery = limits.text_delivery});
      before_paste = [selection, remote, remote_clipboard] {
        if (remote->has_portals())
          remote_clipboard->expect_paste();
        else
          selection->expect_paste();
      };
      clipboard = portal::make_clipboard_while_portals(remote, remote_clipboard, std::move(selection));
    } else {
      before_paste = [selection] { selection->expect_paste(); };
      clipboard = std::move(selection);
    }
  }

  Backend backend = common_parts(limits, main_loop, settings);
  // Accessibility needs no permission here, and keys that can't be sent fail one by one.
  backend.permissions = std::make_shared<LinuxPermissions>(true, [remote] {
    if (remote) remote->ask_again();
  });
  backend.focus = focus;
  backend.phrases.desktop_binding_caveat = std::string(wayland::kCompositorBindingCaveat);
  backend.keyboard = wayland::make_keyboard(std::move(keys), focus, std::move(before_paste));
  backend.clipboard = std::move(clipboard);
  return backend;
}

}  // namespace

std::optional<Backend> make_linux_backend(const LinuxTimeLimits& limits, std::string_view app_id,
                                          std::shared_ptr<DialogParent> dialog_parent) {
  auto connection = is_wayland_session() ? wayland::Connection::open() : nullptr;
  // On Wayland the toolkit's windows are Wayland's too, so that the panel can be a layer surface; on X11 it places
  // its own.
  gdk_set_allowed_backends(connection ? "wayland,x11,*" : "x11,*");
  // A locale's decimal comma would change how numbers are read and written everywhere.
  gtk_disable_setlocale();
  if (!gtk_init_check(nullptr, nullptr)) return std::nullopt;

  auto main_loop = std::make_shared<gtk::GlibMainLoop>();
  auto settings = std::make_shared<gtk::DesktopSettings>();
  if (connection)
    return wayland_backend(limits, std::move(main_loop), std::move(settings), std::move(connection), app_id,
                           dialog_parent);
  return x11_backend(limits, std::move(main_loop), std::move(settings));
}

}  // namespace tq_platform
