#pragma once

#include <chrono>
#include <optional>

#include "tq_platform/geometry.hpp"
#include "x11/connection.hpp"

namespace tq_platform::x11 {

/// Nothing when the focus is on no application's window, or on one that belongs to Wayland.
std::optional<Window> active_window(const Connection& x);

std::string class_of(const Connection& x, Window window);
std::optional<std::string> title_of(const Connection& x, Window window);
/// 0 when the window does not say.
std::int32_t process_of(const Connection& x, Window window);
/// In device pixels.
std::optional<Rect> frame_of(const Connection& x, Window window);

/// Waits until the window's application has read the events sent to it so far. One that cannot tell us is given a
/// moment. It takes all events of the connection.
void await_events_read(Connection& x, Window window, std::chrono::milliseconds time_limit);

}  // namespace tq_platform::x11
