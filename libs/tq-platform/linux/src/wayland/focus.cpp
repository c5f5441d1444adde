#include "wayland/focus.hpp"

#include "atspi/focus_finder.hpp"
#include "identity/application_identity.hpp"
#include "identity/process_identity.hpp"
#include "titled_window.hpp"
#include "wayland/xwayland_window.hpp"

namespace tq_platform::wayland {
namespace {

class WaylandFocus final : public Focus {
 public:
  WaylandFocus(const LinuxTimeLimits& limits, std::function<std::optional<Toplevel>()> active_window)
      : active_window_(std::move(active_window)), finder_(limits) {}

  void recheck() override { finder_.recheck(); }

  std::optional<Application> frontmost_application() override {
    const auto window = active_window();
    std::int32_t process = finder_.focused_process().value_or(0);
    if (process <= 0 && window) process = window->process;
    std::string name = window && !window->app_id.empty() ? window->app_id : identity::program_name_of(process);
    // The desktop's dialogs act for another application, which they don't name, so the target is unknown; their
    // fields are still read and written as any others.
    if (identity::is_portal_back_end(name) || identity::is_portal_back_end(identity::program_name_of(process)))
      return Application{.process_id = process};
    // An X11 application without accessibility, on a compositor that names no window, is known only by Xwayland.
    if (name.empty() && process <= 0) {
      const auto x11_window = active_xwayland_window();
      if (!x11_window) return std::nullopt;
      name = x11_window->window_class;
      process = x11_window->process;
    }
    if (name.empty() && process <= 0) return std::nullopt;
    return Application{identity::bundle_id_of(name), name.empty() ? std::nullopt : std::optional(std::move(name)),
                       process};
  }

  std::unique_ptr<Element> focused_window(const Application& application) override {
    if (const auto window = active_window()) return std::make_unique<TitledWindow>(window->title);
    // A compositor that tells no titles, as GNOME's and KDE's don't, leaves the window's accessible.
    auto title = finder_.active_window_title(application.process_id);
    if (title) return std::make_unique<TitledWindow>(std::move(title));
    const auto x11_window = active_xwayland_window();
    if (x11_window && x11_window->process == application.process_id && x11_window->window_class == application.name)
      return std::make_unique<TitledWindow>(x11_window->title);
    return nullptr;
  }

  std::unique_ptr<Element> focused_element(const Application& application) override {
    return finder_.focused_element(application.process_id);
  }

  std::optional<Rect> focused_window_frame() override { return std::nullopt; }

 private:
  std::optional<Toplevel> active_window() const { return active_window_ ? active_window_() : std::nullopt; }

  const std::function<std::optional<Toplevel>()> active_window_;
  atspi::FocusFinder finder_;
};

}  // namespace

std::unique_ptr<Focus> make_focus(const LinuxTimeLimits& limits,
                                  std::function<std::optional<Toplevel>()> active_window) {
  return std::make_unique<WaylandFocus>(limits, std::move(active_window));
}

}  // namespace tq_platform::wayland
