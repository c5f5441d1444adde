#pragma once

#include <string>
#include <variant>
#include <vector>

#include "tq_platform/geometry.hpp"

// A picture that is fully laid out: a back end only paints it.
namespace tq_platform {

/// Each from 0 to 1, not premultiplied.
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 0;

  constexpr Color with_alpha(double value) const { return {red, green, blue, value}; }
  bool operator==(const Color&) const = default;
};

struct Font {
  enum class Weight { Regular, Medium, Semibold };

  /// In logical pixels.
  double size = 12;
  Weight weight = Weight::Regular;
  bool monospaced = false;
  bool operator==(const Font&) const = default;
};

struct RoundedBox {
  Rect frame;
  double corner_radius = 0;
  Color fill;
  /// The border lies inside the frame.
  double border_width = 0;
  Color border;
  bool operator==(const RoundedBox&) const = default;
};

/// Plain text, centred vertically in its frame and never painted outside it.
struct Label {
  Rect frame;
  std::string text;
  Font font;
  Color color;
  /// Otherwise it starts at the left edge.
  bool centered = false;
  /// What doesn't fit into so many wrapped lines gives way to an ellipsis.
  int max_lines = 1;
  /// The start of the text gives way rather than its end.
  bool truncates_head = false;
  /// What a screen reader calls it; empty when the text says enough.
  std::string accessibility_label;
  bool operator==(const Label&) const = default;
};

struct Scene {
  /// From back to front, over a clear background, in the panel's own coordinates. The first is the panel's outline.
  std::vector<std::variant<RoundedBox, Label>> shapes;
  std::string accessibility_label;
  std::string accessibility_value;
  bool operator==(const Scene&) const = default;
};

}  // namespace tq_platform
