#pragma once

#include <gtk/gtk.h>

#include "gtk/painter.hpp"
#include "tq_platform/display.hpp"

namespace tq_platform::gtk {

/// A pop-up window on X11, which the window manager never sees, so it can be given no focus, workspace or task-list
/// entry. On Wayland a layer-shell surface, which the compositor keeps above the windows and never gives the keyboard.
class PopupPanel final : public Panel {
 public:
  enum class Kind { Popup, Layer };

  PopupPanel(Kind kind, Rect frame);

  Rect frame() const override { return frame_; }
  void set_frame(Rect frame) override;
  void set_scene(Scene scene) override;
  void set_visible(bool visible) override;

 private:
  void connect_signals();
  void cut_to_outline();
  void describe_for_screen_readers();
  void place_layer();
  void confirm_layer_size();

  const Kind kind_;
  const Painter painter_;
  Rect frame_;
  Scene scene_;
  /// Where in the window the pointer took hold of it.
  Point grip_;
  std::optional<RoundedBox> cut_outline_;
  /// Invisible, one for each label, for screen readers. The window owns them.
  std::vector<GtkWidget*> label_widgets_;
  GtkWidget* const content_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  const tq_base::Owned<GtkWidget, gtk_widget_destroy> window_{
      gtk_window_new(kind_ == Kind::Popup ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL)};
};

/// Where the compositor offers no layer shell, any window of ours could take the focus, so the panel is never shown;
/// the tray and the Hub show the state.
class HiddenPanel final : public Panel {
 public:
  explicit HiddenPanel(Rect frame) : frame_(frame) {}

  Rect frame() const override { return frame_; }
  void set_frame(Rect frame) override { frame_ = frame; }
  void set_scene(Scene) override {}
  void set_visible(bool) override {}

 private:
  Rect frame_;
};

}  // namespace tq_platform::gtk
