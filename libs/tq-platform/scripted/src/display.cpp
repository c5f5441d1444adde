#include "tq_platform/scripted/display.hpp"

#include "tq_base/unicode.hpp"

namespace tq_platform {
namespace {

class RecordingPanel final : public Panel {
 public:
  RecordingPanel(ScriptedDisplay& display, std::size_t index) : display_(display), index_(index) {}

  Rect frame() const override { return display_.record.lock()->panels[index_].frame; }
  void set_frame(Rect frame) override { display_.record.lock()->panels[index_].frame = frame; }
  void set_scene(Scene scene) override { display_.record.lock()->panels[index_].scene = std::move(scene); }
  void set_visible(bool visible) override { display_.record.lock()->panels[index_].visible = visible; }

 private:
  ScriptedDisplay& display_;
  std::size_t index_;
};

}  // namespace

double ScriptedDisplay::text_width(std::string_view text, const Font& font) {
  return static_cast<double>(tq_base::count_chars(text)) * font.size / 2;
}

std::unique_ptr<Panel> ScriptedDisplay::create_panel(Rect frame) {
  const auto now = record.lock();
  now->panels.push_back({frame});
  return std::make_unique<RecordingPanel>(*this, now->panels.size() - 1);
}

}  // namespace tq_platform
