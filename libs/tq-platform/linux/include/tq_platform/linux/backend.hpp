#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

#include "tq_platform/backend.hpp"
#include "tq_platform/linux/dialog_parent.hpp"

namespace tq_platform {

/// How long other processes, and the user's fingers, are waited for.
struct LinuxTimeLimits {
  std::chrono::milliseconds accessibility_request{500};
  std::chrono::milliseconds clipboard_save{1000};
  /// For a busy application to take the text that was pasted or typed, and for a busy desktop to open what sends it.
  std::chrono::milliseconds text_delivery{5000};
  std::chrono::milliseconds modifier_release{3000};
  std::chrono::milliseconds sound_server{3000};
  /// For the user to answer the desktop's question whether Quelvo may bind its keys or type, the first time.
  std::chrono::milliseconds portal_answer{std::chrono::minutes(2)};
  /// For the host to say above which window of ours that question stands, at the start.
  std::chrono::milliseconds dialog_parent{std::chrono::seconds(15)};
  /// Not a time, but a limit all the same: the most of another application's clipboard that is saved before a paste.
  std::size_t clipboard_bytes = 64 << 20;
};

/// The whole back end, or nothing when no display can be opened: Wayland's in a Wayland session whose compositor
/// answers, else X11's. A missing protocol, X server, accessibility bus or sound server only makes the calls that need
/// it fail. On Wayland the desktop's portals stand in for what the compositor lacks; they know the application by
/// `app_id`, which needs a desktop file of that name, and none are used when it is empty. Their questions to the user
/// stand above the window that `dialog_parent` names, where it is given.
///
/// It initialises GTK, so call it before anything else does. The calling thread becomes the main
/// thread, which must run GLib's default main context and be the one to destroy the back end.
std::optional<Backend> make_linux_backend(const LinuxTimeLimits& limits = {}, std::string_view app_id = {},
                                          std::shared_ptr<DialogParent> dialog_parent = nullptr);

}  // namespace tq_platform
