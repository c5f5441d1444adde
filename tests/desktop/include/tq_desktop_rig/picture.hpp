#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tq_desktop_rig/screen.hpp"

namespace tq_desktop_rig {

/// What a screen showed, as the red, green and blue bytes of each pixel, row by row.
struct Picture {
  int width = 0, height = 0;
  std::string rgb;

  /// From a binary PPM with 8 bits to a channel; anything else ends the test.
  static Picture from_ppm(std::string_view ppm);

  /// As 0xRRGGBB.
  std::uint32_t pixel(int x, int y) const;
  /// The share of the pixels in `part` that differ from those of a picture of the same size, from 0 to 1.
  double share_changed(const Picture& other, WindowFrame part) const;
};

}  // namespace tq_desktop_rig
