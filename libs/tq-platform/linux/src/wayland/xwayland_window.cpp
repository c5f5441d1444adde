#include "wayland/xwayland_window.hpp"

#include "x11/windows.hpp"

namespace tq_platform::wayland {
namespace {

/// Whether `window` holds the X server's input focus, itself or through a window inside it. A window manager gives
/// the focus to a window of its own while a Wayland window has it, but may leave the active window named.
bool has_input_focus(const x11::Connection& x, Window window) {
  Window focus = None;
  int revert = 0;
  XGetInputFocus(x.display(), &focus, &revert);
  for (int depth = 0; focus != None && focus != PointerRoot && depth < 32; ++depth) {
    if (focus == window) return true;
    Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x.display(), focus, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    if (parent == root) return false;
    focus = parent;
  }
  return false;
}

}  // namespace

std::optional<XwaylandWindow> active_xwayland_window() {
  const auto x = x11::Connection::open();
  const auto window = x ? x11::active_window(*x) : std::nullopt;
  if (!window || !has_input_focus(*x, *window)) return std::nullopt;
  return XwaylandWindow{x11::class_of(*x, *window), x11::title_of(*x, *window), x11::process_of(*x, *window)};
}

}  // namespace tq_platform::wayland
