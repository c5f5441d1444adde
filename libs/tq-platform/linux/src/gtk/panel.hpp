#pragma once

#include <gtk/gtk.h>

#include "gtk/painter.hpp"
#include "tq_platform/display.hpp"

namespace tq_platform::gtk {

/// A pop-up window. The window manager never sees one, so it can be given no focus, workspace or task-list entry.
class PopupPanel final : public Panel {
 public:
  explicit PopupPanel(Rect frame);

  Rect frame() const override { return frame_; }
  void set_frame(Rect frame) override;
  void set_scene(Scene scene) override;
  void set_visible(bool visible) override;

 private:
  void connect_signals();
  void cut_to_outline();
  void describe_for_screen_readers();

  const Painter painter_;
  Rect frame_;
  Scene scene_;
  /// Where in the window the pointer took hold of it.
  Point grip_;
  std::optional<RoundedBox> cut_outline_;
  /// Invisible, one for each label, for screen readers. The window owns them.
  std::vector<GtkWidget*> label_widgets_;
  GtkWidget* const content_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  const tq_base::Owned<GtkWidget, gtk_widget_destroy> window_{gtk_window_new(GTK_WINDOW_POPUP)};
};

}  // namespace tq_platform::gtk
