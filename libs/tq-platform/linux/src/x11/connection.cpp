#include "x11/connection.hpp"

#include <utility>

#include "tq_base/owned.hpp"

// Last, since it defines `min` and `max`.
#include <X11/Xlibint.h>

namespace tq_platform::x11 {
namespace {

constexpr long longest_property = 4096;

/// An error is handled by the thread that is using its connection.
thread_local bool request_failed = false;

template <class Item>
std::vector<Item> read_property(const Connection& x, Window window, const char* name, int wanted_format) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(x.display(), window, x.atom(name), 0, longest_property, False, AnyPropertyType,
                                        &type, &format, &count, &left, &data);
  const tq_base::Owned<unsigned char, XFree> owned(data);
  if (status != Success || format != wanted_format) return {};
  const auto* items = reinterpret_cast<const Item*>(data);
  return {items, items + count};
}

}  // namespace

std::unique_ptr<Connection> Connection::open() {
  ::Display* display = XOpenDisplay(nullptr);
  return std::unique_ptr<Connection>(display ? new Connection(display) : nullptr);
}

Connection::Connection(::Display* display) : display_(display) {
  // The ordinary error handler is one for the whole process, and belongs to the toolkit.
  XESetError(display, XAddExtension(display)->extension, [](::Display*, xError*, XExtCodes*, int* reply_status) {
    request_failed = true;
    *reply_status = 0;
    return 1;
  });
}

bool Connection::sync() {
  XSync(display_, False);
  return !std::exchange(request_failed, false);
}

std::vector<unsigned long> Connection::numbers(Window window, const char* property) const {
  return read_property<unsigned long>(*this, window, property, 32);
}

std::string Connection::bytes(Window window, const char* property) const {
  const auto bytes = read_property<char>(*this, window, property, 8);
  return {bytes.begin(), bytes.end()};
}

}  // namespace tq_platform::x11
