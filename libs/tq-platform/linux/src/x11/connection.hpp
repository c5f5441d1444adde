#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <vector>

namespace tq_platform::x11 {

/// A connection to the X server apart from the toolkit's, for one thread at a time. A protocol error, as from a window
/// that has just gone, only fails its request.
class Connection {
 public:
  /// Null when there is no X server.
  static std::unique_ptr<Connection> open();
  Connection(const Connection&) = delete;
  ~Connection() { XCloseDisplay(display_); }

  ::Display* display() const { return display_; }
  Window root() const { return DefaultRootWindow(display_); }
  Atom atom(const char* name) const { return XInternAtom(display_, name, False); }

  /// Waits for the server to work off our requests. False when one has failed since the last call.
  bool sync();

  /// Both are empty when the property or the window is missing.
  std::vector<unsigned long> numbers(Window window, const char* property) const;
  std::string bytes(Window window, const char* property) const;

 private:
  explicit Connection(::Display* display);

  ::Display* const display_;
};

}  // namespace tq_platform::x11
