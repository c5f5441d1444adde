#include "tq_desktop_rig/picture.hpp"

#include <charconv>

#include "tq_test/check.hpp"

namespace tq_desktop_rig {
namespace {

/// Skips the white space before a header's next number, and reads it.
int next_number(std::string_view& text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\n')) text.remove_prefix(1);
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc{}) tq_test::abandon("a picture's header has no number");
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return number;
}

}  // namespace

Picture Picture::from_ppm(std::string_view ppm) {
  if (!ppm.starts_with("P6")) tq_test::abandon("not a binary PPM");
  ppm.remove_prefix(2);
  Picture picture;
  picture.width = next_number(ppm);
  picture.height = next_number(ppm);
  if (next_number(ppm) != 255) tq_test::abandon("a PPM of other than 8 bits to a channel");
  ppm.remove_prefix(1);
  if (ppm.size() != std::size_t(picture.width) * picture.height * 3) tq_test::abandon("a PPM of the wrong size");
  picture.rgb = ppm;
  return picture;
}

std::uint32_t Picture::pixel(int x, int y) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(rgb.data()) + (std::size_t(y) * width + x) * 3;
  return std::uint32_t{bytes[0]} << 16 | std::uint32_t{bytes[1]} << 8 | bytes[2];
}

double Picture::share_changed(const Picture& other, WindowFrame part) const {
  if (other.width != width || other.height != height) tq_test::abandon("pictures of different sizes");
  if (part.x < 0 || part.y < 0 || part.width <= 0 || part.height <= 0 || part.x + part.width > width ||
      part.y + part.height > height)
    tq_test::abandon("a part outside the picture");
  int changed = 0;
  for (int y = part.y; y < part.y + part.height; ++y) {
    for (int x = part.x; x < part.x + part.width; ++x) changed += pixel(x, y) != other.pixel(x, y);
  }
  return static_cast<double>(changed) / (part.width * part.height);
}

}  // namespace tq_desktop_rig
