#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "tq_platform/scene.hpp"

namespace tq_platform {

struct Screen {
  Rect frame;
  /// What panels and docks leave free.
  Rect visible_frame;
  bool is_main = false;
};

struct DisplayOptions {
  bool reduce_motion = false;
  bool reduce_transparency = false;
  bool increase_contrast = false;
};

/// A borderless window above all others and on every workspace, which never takes the focus, is in no task list and
/// can be dragged by its background. It starts hidden. Main thread only.
class Panel {
 public:
  virtual ~Panel() = default;

  /// What was last set, unless the user has moved it since.
  virtual Rect frame() const = 0;
  virtual void set_frame(Rect frame) = 0;
  virtual void set_scene(Scene scene) = 0;
  /// Showing it again brings it to the front.
  virtual void set_visible(bool visible) = 0;
};

/// Main thread only, but for `options`.
class Display {
 public:
  virtual ~Display() = default;

  /// Safe from any thread, and never waits for the main thread.
  virtual DisplayOptions options() = 0;
  virtual std::vector<Screen> screens() = 0;
  virtual std::optional<Point> pointer_position() = 0;
  /// The width of `text` on one line, as a `Label` would paint it.
  virtual double text_width(std::string_view text, const Font& font) = 0;
  /// Never null.
  virtual std::unique_ptr<Panel> create_panel(Rect frame) = 0;

  virtual bool is_screen_reader_running() = 0;
  /// Has the screen reader speak `text`, ahead of whatever it is reading.
  virtual void announce(std::string_view text) = 0;
};

}  // namespace tq_platform
