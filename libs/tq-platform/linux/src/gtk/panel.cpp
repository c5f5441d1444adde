#include "gtk/panel.hpp"

#include <gtk-layer-shell/gtk-layer-shell.h>

#include <cmath>

#include "tq_base/unicode.hpp"

namespace tq_platform::gtk {
namespace {

int pixels(double length) { return static_cast<int>(std::lround(length)); }

tq_base::Owned<cairo_region_t, cairo_region_destroy> region_of(const RoundedBox& box) {
  const tq_base::Owned<cairo_surface_t, cairo_surface_destroy> mask(
      cairo_image_surface_create(CAIRO_FORMAT_A1, pixels(box.frame.right()), pixels(box.frame.bottom())));
  const tq_base::Owned<cairo_t, cairo_destroy> canvas(cairo_create(mask.get()));
  add_rounded_rectangle(canvas.get(), box.frame, box.corner_radius);
  cairo_fill(canvas.get());
  return tq_base::Owned<cairo_region_t, cairo_region_destroy>(gdk_cairo_region_create_from_surface(mask.get()));
}

/// Only a change is passed on, since each makes an event that a screen reader may speak.
void describe(GtkWidget* widget, const std::string& name, const std::string& description) {
  AtkObject* accessible = gtk_widget_get_accessible(widget);
  const std::string valid_name = tq_base::to_utf8_lossy(name), valid_description = tq_base::to_utf8_lossy(description);
  if (g_strcmp0(atk_object_get_name(accessible), valid_name.c_str()) != 0) {
    atk_object_set_name(accessible, valid_name.c_str());
  }
  if (g_strcmp0(atk_object_get_description(accessible), valid_description.c_str()) != 0) {
    atk_object_set_description(accessible, valid_description.c_str());
  }
}

GtkWidget* add_label_widget(GtkWidget* content) {
  GtkWidget* widget = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  atk_object_set_role(gtk_widget_get_accessible(widget), ATK_ROLE_LABEL);
  gtk_container_add(GTK_CONTAINER(content), widget);
  gtk_widget_show(widget);
  return widget;
}

}  // namespace

PopupPanel::PopupPanel(Kind kind, Rect frame) : kind_(kind) {
  GtkWidget* window = window_.get();
  gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_NOTIFICATION);
  gtk_window_set_accept_focus(GTK_WINDOW(window), FALSE);
  if (kind_ == Kind::Layer) {
    gtk_layer_init_for_window(GTK_WINDOW(window));
    gtk_layer_set_namespace(GTK_WINDOW(window), "quelvo-hud");
    gtk_layer_set_layer(GTK_WINDOW(window), GTK_LAYER_SHELL_LAYER_OVERLAY);
    gtk_layer_set_keyboard_mode(GTK_WINDOW(window), GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
    gtk_layer_set_anchor(GTK_WINDOW(window), GTK_LAYER_SHELL_EDGE_TOP, TRUE);
    gtk_layer_set_anchor(GTK_WINDOW(window), GTK_LAYER_SHELL_EDGE_LEFT, TRUE);
  }
  gtk_widget_set_app_paintable(window, TRUE);
  if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) {
    gtk_widget_set_visual(window, visual);
  }
  gtk_container_add(GTK_CONTAINER(window), content_);
  gtk_widget_show(content_);
  connect_signals();
  set_frame(frame);
}

void PopupPanel::connect_signals() {
  const auto draw = +[](PopupPanel* self, cairo_t* canvas) -> gboolean {
    self->painter_.paint(canvas, self->scene_);
    return TRUE;
  };
  const auto press = +[](PopupPanel* self, GdkEventButton* event) -> gboolean {
    self->grip_ = {event->x, event->y};
    return TRUE;
  };
  const auto drag = +[](PopupPanel* self, GdkEventMotion* event) -> gboolean {
    // A Wayland surface does not know where it is, so it moves by what the pointer moved within it.
    const Point pointer = self->kind_ == Kind::Layer ? Point{self->frame_.x + event->x, self->frame_.y + event->y}
                                                     : Point{event->x_root, event->y_root};
    self->set_frame({pointer.x - self->grip_.x, pointer.y - self->grip_.y, self->frame_.width, self->frame_.height});
    return TRUE;
  };
  gtk_widget_add_events(window_.get(), GDK_BUTTON_PRESS_MASK | GDK_BUTTON1_MOTION_MASK);
  g_signal_connect_swapped(window_.get(), "draw", G_CALLBACK(draw), this);
  g_signal_connect_swapped(window_.get(), "button-press-event", G_CALLBACK(press), this);
  g_signal_connect_swapped(window_.get(), "motion-notify-event", G_CALLBACK(drag), this);
}

void PopupPanel::set_frame(Rect frame) {
  if (std::exchange(frame_, frame) == frame) return;
  gtk_window_resize(GTK_WINDOW(window_.get()), pixels(frame.width), pixels(frame.height));
  if (kind_ == Kind::Layer) return place_layer();
  gtk_window_move(GTK_WINDOW(window_.get()), pixels(frame.x), pixels(frame.y));
}

/// The layer library answers the compositor's configure itself and GTK never hears of it, while a window that has
/// asked for a size draws nothing until it does: the panel never had content, so it never appeared. The compositor
/// gives a layer surface the size that it asks for, so that size is the answer.
void PopupPanel::confirm_layer_size() {
  // The size is asked for now rather than at the next frame, so that the answer comes after the question.
  gtk_container_check_resize(GTK_CONTAINER(window_.get()));
  GdkWindow* surface = gtk_widget_get_window(window_.get());
  if (!surface) return;
  GdkEvent* event = gdk_event_new(GDK_CONFIGURE);
  event->configure.window = GDK_WINDOW(g_object_ref(surface));
  event->configure.width = pixels(frame_.width);
  event->configure.height = pixels(frame_.height);
  gdk_event_put(event);
  gdk_event_free(event);
}

/// A layer surface is placed on one output, by its distance from that output's corner.
void PopupPanel::place_layer() {
  GtkWindow* window = GTK_WINDOW(window_.get());
  const Point center = frame_.center();
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(gdk_display_get_default(), pixels(center.x), pixels(center.y));
  GdkRectangle area{};
  if (monitor) gdk_monitor_get_geometry(monitor, &area);
  gtk_layer_set_monitor(window, monitor);
  gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_LEFT, pixels(frame_.x) - area.x);
  gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_TOP, pixels(frame_.y) - area.y);
}

void PopupPanel::set_scene(Scene scene) {
  if (scene == scene_) return;
  if (scene.accessibility_label != scene_.accessibility_label) {
    gtk_window_set_title(GTK_WINDOW(window_.get()), scene.accessibility_label.c_str());
  }
  scene_ = std::move(scene);
  cut_to_outline();
  describe_for_screen_readers();
  gtk_widget_queue_draw(window_.get());
}

void PopupPanel::set_visible(bool visible) {
  const bool was_visible = gtk_widget_get_visible(window_.get());
  gtk_widget_set_visible(window_.get(), visible);
  if (!visible) return;
  if (kind_ == Kind::Popup) return gdk_window_raise(gtk_widget_get_window(window_.get()));
  // The library has waited for the compositor's configure by the time the window is shown.
  if (!was_visible) confirm_layer_size();
}

/// Without a compositor the clear corners would be black.
void PopupPanel::cut_to_outline() {
  std::optional<RoundedBox> outline;
  if (!scene_.shapes.empty() && !gdk_screen_is_composited(gtk_widget_get_screen(window_.get()))) {
    if (const auto* box = std::get_if<RoundedBox>(&scene_.shapes.front())) outline = *box;
  }
  if (std::exchange(cut_outline_, outline) == outline) return;
  gtk_widget_shape_combine_region(window_.get(), outline ? region_of(*outline).get() : nullptr);
}

void PopupPanel::describe_for_screen_readers() {
  describe(window_.get(), scene_.accessibility_label, scene_.accessibility_value);
  std::size_t count = 0;
  for (const auto& shape : scene_.shapes) {
    const auto* label = std::get_if<Label>(&shape);
    if (!label) continue;
    if (count == label_widgets_.size()) label_widgets_.push_back(add_label_widget(content_));
    const bool is_named = !label->accessibility_label.empty();
    describe(label_widgets_[count++], is_named ? label->accessibility_label : label->text, is_named ? label->text : "");
  }
  for (; label_widgets_.size() > count; label_widgets_.pop_back()) gtk_widget_destroy(label_widgets_.back());
}

}  // namespace tq_platform::gtk
