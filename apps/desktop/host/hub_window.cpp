#include "hub_window.hpp"

#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>

#include <cstdio>
#include <format>

#include "toolkit.hpp"
#include "tq_app_context/assets.hpp"
#include "tq_app_context/permissions.hpp"
#include "web_view.hpp"

namespace tq_host {
namespace {

constexpr int kWidth = 1180, kHeight = 800;

/// A click in the tray or a second start gives us no event, and without a recent time the focus would be refused.
guint32 time_now(GtkWidget* window) {
  gtk_widget_realize(window);
  GdkWindow* surface = gtk_widget_get_window(window);
  return GDK_IS_X11_WINDOW(surface) ? gdk_x11_get_server_time(surface) : GDK_CURRENT_TIME;
}

using Parent = std::shared_ptr<tq_platform::DialogParent>;

/// Tells `parent` how the portals may name the window: at once on X11, once the compositor has exported it on Wayland.
void name_for_portals(GdkWindow* surface, const Parent& parent) {
  if (GDK_IS_X11_WINDOW(surface)) return parent->set(std::format("x11:{:x}", gdk_x11_window_get_xid(surface)));
  auto* told = new Parent(parent);
  const bool asked =
      GDK_IS_WAYLAND_WINDOW(surface) && gdk_wayland_window_export_handle(
                                            surface,
                                            [](GdkWindow*, const char* handle, gpointer data) {
                                              (*static_cast<Parent*>(data))->set(std::string("wayland:") + handle);
                                            },
                                            told, [](gpointer data) { delete static_cast<Parent*>(data); });
  if (asked) return;
  delete told;
  parent->set("");
}

}  // namespace

HubWindow::HubWindow(const std::filesystem::path& web_storage, tq_platform::MainLoop& main_loop, CommandSink sink,
                     std::shared_ptr<tq_platform::DialogParent> dialog_parent)
    : dialog_parent_(std::move(dialog_parent)),
      view_(make_web_view(web_storage, main_loop)),
      bridge_(view_, tq_app_context::kMainWindow, main_loop, std::move(sink)) {
  webkit_web_view_load_uri(view_, tq_app_context::kEntryUrl);
  gtk_window_set_title(GTK_WINDOW(window_.get()), "Quelvo");
  gtk_window_set_default_size(GTK_WINDOW(window_.get()), kWidth, kHeight);
  gtk_container_add(GTK_CONTAINER(window_.get()), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  connect(window_.get(), "delete-event", window_.get(), gtk_widget_hide_on_delete);
  // Only a toplevel that the compositor has mapped can be exported.
  connect(window_.get(), "map-event", this, [](HubWindow* hub) -> gboolean {
    name_for_portals(gtk_widget_get_window(hub->window_.get()), hub->dialog_parent_);
    return FALSE;
  });
  connect(window_.get(), "unmap-event", this, [](HubWindow* hub) -> gboolean {
    hub->dialog_parent_->set("");
    return FALSE;
  });
}

HubWindow::~HubWindow() { dialog_parent_->set(""); }

void HubWindow::show() {
  gtk_window_deiconify(GTK_WINDOW(window_.get()));
  gtk_window_present_with_time(GTK_WINDOW(window_.get()), time_now(window_.get()));
}

void HubWindow::hide() { gtk_widget_hide(window_.get()); }

void show_notice(GtkMessageType kind, const char* heading, const std::string& text, std::function<void()> on_closed) {
  std::fprintf(stderr, "%s: %s\n", heading, text.c_str());
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GtkDialogFlags{}, kind, GTK_BUTTONS_CLOSE, "%s", heading);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), heading);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  connect(dialog, "response", dialog, gtk_widget_destroy);
  connect(dialog, "destroy", new std::function(std::move(on_closed)), [](std::function<void()>* waiting) {
    const std::unique_ptr<std::function<void()>> closed(waiting);
    if (*closed) (*closed)();
  });
  gtk_window_present_with_time(GTK_WINDOW(dialog), time_now(dialog));
}

}  // namespace tq_host
