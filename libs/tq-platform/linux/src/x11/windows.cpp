#include "x11/windows.hpp"

#include <poll.h>

#include <algorithm>
#include <thread>

#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"

namespace tq_platform::x11 {
namespace {

constexpr std::chrono::milliseconds moment{20};

std::string from_latin1(std::string_view bytes) {
  std::string text;
  for (const char byte : bytes) tq_base::append_char(text, static_cast<unsigned char>(byte));
  return text;
}

XEvent ping_for(const Connection& x, Window window) {
  XEvent ping{
      .xclient = {.type = ClientMessage, .window = window, .message_type = x.atom("WM_PROTOCOLS"), .format = 32}};
  ping.xclient.data.l[0] = static_cast<long>(x.atom("_NET_WM_PING"));
  ping.xclient.data.l[1] = static_cast<long>(NextRequest(x.display()));
  ping.xclient.data.l[2] = static_cast<long>(window);
  return ping;
}

bool take_answer(const Connection& x, const XClientMessageEvent& ping) {
  for (XEvent event; XPending(x.display()) > 0;) {
    XNextEvent(x.display(), &event);
    if (event.type == ClientMessage && std::equal(ping.data.l, ping.data.l + 3, event.xclient.data.l)) return true;
  }
  return false;
}

}  // namespace

std::optional<Window> active_window(const Connection& x) {
  const auto active = x.numbers(x.root(), "_NET_ACTIVE_WINDOW");
  // While a Wayland window has the focus, a compositor names a placeholder that it does not manage.
  if (active.empty() || active.front() == None || x.numbers(active.front(), "WM_STATE").empty()) return std::nullopt;
  return active.front();
}

std::string class_of(const Connection& x, Window window) {
  const std::string instance_and_class = x.bytes(window, "WM_CLASS");
  const auto names = tq_base::split(instance_and_class, '\0');
  return tq_base::to_utf8_lossy(names.size() > 1 && !names[1].empty() ? names[1] : names[0]);
}

std::optional<std::string> title_of(const Connection& x, Window window) {
  if (const auto title = x.bytes(window, "_NET_WM_NAME"); !title.empty()) return tq_base::to_utf8_lossy(title);
  if (const auto title = x.bytes(window, "WM_NAME"); !title.empty()) return from_latin1(title);
  return std::nullopt;
}

std::int32_t process_of(const Connection& x, Window window) {
  const auto process = x.numbers(window, "_NET_WM_PID");
  return process.empty() ? 0 : static_cast<std::int32_t>(process.front());
}

std::optional<Rect> frame_of(const Connection& x, Window window) {
  Window other = None;
  int left = 0, top = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (!XGetGeometry(x.display(), window, &other, &left, &top, &width, &height, &border, &depth) ||
      !XTranslateCoordinates(x.display(), window, x.root(), 0, 0, &left, &top, &other)) {
    return std::nullopt;
  }
  return Rect{1.0 * left, 1.0 * top, 1.0 * width, 1.0 * height};
}

void await_events_read(Connection& x, Window window, std::chrono::milliseconds time_limit) {
  if (!std::ranges::contains(x.numbers(window, "WM_PROTOCOLS"), x.atom("_NET_WM_PING"))) {
    return std::this_thread::sleep_for(moment);
  }
  // The answer goes to the root window.
  XSelectInput(x.display(), x.root(), SubstructureNotifyMask);
  XEvent ping = ping_for(x, window);
  XSendEvent(x.display(), window, False, NoEventMask, &ping);

  const auto deadline = std::chrono::steady_clock::now() + time_limit;
  while (!take_answer(x, ping.xclient)) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd readable{ConnectionNumber(x.display()), POLLIN, 0};
    ::poll(&readable, 1, static_cast<int>(left.count()));
  }
  XSelectInput(x.display(), x.root(), NoEventMask);
  x.sync();
}

}  // namespace tq_platform::x11
