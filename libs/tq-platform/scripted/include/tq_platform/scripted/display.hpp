#pragma once

#include "tq_base/guarded.hpp"
#include "tq_platform/display.hpp"

namespace tq_platform {

class ScriptedDisplay final : public Display {
 public:
  struct Script {
    DisplayOptions options;
    std::vector<Screen> screens{{.frame = {0, 0, 1920, 1080}, .visible_frame = {0, 30, 1920, 1000}, .is_main = true}};
    std::optional<Point> pointer;
    bool screen_reader_running = false;
  };

  struct PanelState {
    Rect frame;
    Scene scene;
    bool visible = false;
  };

  struct Record {
    /// Changing a frame here plays the user who drags that panel.
    std::vector<PanelState> panels;
    std::vector<std::string> announcements;
  };

  tq_base::Guarded<Script> script;
  tq_base::Guarded<Record> record;

  DisplayOptions options() override { return script.lock()->options; }
  std::vector<Screen> screens() override { return script.lock()->screens; }
  std::optional<Point> pointer_position() override { return script.lock()->pointer; }
  /// Each character is half as wide as the font is high.
  double text_width(std::string_view text, const Font& font) override;
  std::unique_ptr<Panel> create_panel(Rect frame) override;
  bool is_screen_reader_running() override { return script.lock()->screen_reader_running; }
  void announce(std::string_view text) override { record.lock()->announcements.emplace_back(text); }
};

}  // namespace tq_platform
