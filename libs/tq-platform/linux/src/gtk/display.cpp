#include "gtk/display.hpp"

#include <gdk/gdkwayland.h>
#include <gtk-layer-shell/gtk-layer-shell.h>

#include "gtk/panel.hpp"
#include "tq_base/unicode.hpp"

namespace tq_platform::gtk {
namespace {

Rect area_of(GdkMonitor* monitor, void (*read)(GdkMonitor*, GdkRectangle*)) {
  GdkRectangle area{};
  read(monitor, &area);
  return {1.0 * area.x, 1.0 * area.y, 1.0 * area.width, 1.0 * area.height};
}

class ToolkitDisplay final : public Display {
 public:
  explicit ToolkitDisplay(std::shared_ptr<const DesktopSettings> settings) : settings_(std::move(settings)) {}

  DisplayOptions options() override { return settings_->options(); }

  std::vector<Screen> screens() override {
    std::vector<Screen> screens;
    for (int i = 0; i < gdk_display_get_n_monitors(display_); ++i) {
      GdkMonitor* monitor = gdk_display_get_monitor(display_, i);
      screens.push_back({.frame = area_of(monitor, gdk_monitor_get_geometry),
                         .visible_frame = area_of(monitor, gdk_monitor_get_workarea),
                         .is_main = gdk_monitor_is_primary(monitor) != FALSE});
    }
    return screens;
  }

  std::optional<Point> pointer_position() override {
    GdkSeat* seat = gdk_display_get_default_seat(display_);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return std::nullopt;
    Point position;
    gdk_device_get_position_double(pointer, nullptr, &position.x, &position.y);
    return position;
  }

  double text_width(std::string_view text, const Font& font) override { return painter_.text_width(text, font); }

  std::unique_ptr<Panel> create_panel(Rect frame) override {
    if (!GDK_IS_WAYLAND_DISPLAY(display_)) return std::make_unique<PopupPanel>(PopupPanel::Kind::Popup, frame);
    if (gtk_layer_is_supported()) return std::make_unique<PopupPanel>(PopupPanel::Kind::Layer, frame);
    return std::make_unique<HiddenPanel>(frame);
  }

  bool is_screen_reader_running() override { return settings_->is_screen_reader_running(); }

  void announce(std::string_view text) override {
    g_signal_emit_by_name(atk_get_root(), "notification", tq_base::to_utf8_lossy(text).c_str(), ATK_LIVE_ASSERTIVE);
  }

 private:
  const std::shared_ptr<const DesktopSettings> settings_;
  GdkDisplay* const display_ = gdk_display_get_default();
  const Painter painter_;
};

}  // namespace

std::unique_ptr<Display> make_display(std::shared_ptr<const DesktopSettings> settings) {
  return std::make_unique<ToolkitDisplay>(std::move(settings));
}

}  // namespace tq_platform::gtk
