#include "gtk/desktop_settings.hpp"

#include <gtk/gtk.h>

namespace tq_platform::gtk {
namespace {

/// Null where the schema is not installed, for which GLib would end the process.
GSettings* open_settings(const char* schema_id) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  const tq_base::Owned<GSettingsSchema, g_settings_schema_unref> schema(
      source ? g_settings_schema_source_lookup(source, schema_id, TRUE) : nullptr);
  return schema ? g_settings_new_full(schema.get(), nullptr, nullptr) : nullptr;
}

}  // namespace

DesktopSettings::DesktopSettings() : assistive_tools_(open_settings("org.gnome.desktop.a11y.applications")) {
  refresh();
  const auto changed = G_CALLBACK(+[](DesktopSettings* self) { self->refresh(); });
  g_signal_connect_swapped(gtk_settings_get_default(), "notify", changed, this);
  g_signal_connect_swapped(gdk_screen_get_default(), "composited-changed", changed, this);
  g_signal_connect_swapped(gdk_screen_get_default(), "monitors-changed", changed, this);

  const auto connected = [](GObject*, GAsyncResult* result, gpointer self) {
    // Null once it has been cancelled, when `self` is gone.
    if (GDBusProxy* proxy = g_dbus_proxy_new_for_bus_finish(result, nullptr)) {
      static_cast<DesktopSettings*>(self)->accessibility_status_.reset(proxy);
    }
  };
  g_dbus_proxy_new_for_bus(G_BUS_TYPE_SESSION, G_DBUS_PROXY_FLAGS_NONE, nullptr, "org.a11y.Bus", "/org/a11y/bus",
                           "org.a11y.Status", connecting_.get(), connected, this);
}

DesktopSettings::~DesktopSettings() {
  g_cancellable_cancel(connecting_.get());
  g_signal_handlers_disconnect_by_data(gtk_settings_get_default(), this);
  g_signal_handlers_disconnect_by_data(gdk_screen_get_default(), this);
}

void DesktopSettings::refresh() {
  gboolean animates = TRUE;
  gchar* theme_name = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-enable-animations", &animates, "gtk-theme-name", &theme_name, nullptr);
  const GlibText theme(theme_name);
  options_.replace({
      .reduce_motion = !animates,
      // Without a compositor nothing can shine through.
      .reduce_transparency = !gdk_screen_is_composited(gdk_screen_get_default()),
      .increase_contrast = theme && std::string_view(theme.get()).contains("HighContrast"),
  });
  scale_ = gdk_window_get_scale_factor(gdk_get_default_root_window());
}

bool DesktopSettings::is_screen_reader_running() const {
  // Newer accessibility buses no longer tell; the desktop's own switch does.
  if (assistive_tools_ && g_settings_get_boolean(assistive_tools_.get(), "screen-reader-enabled")) return true;
  if (!accessibility_status_) return false;
  const Variant running(g_dbus_proxy_get_cached_property(accessibility_status_.get(), "ScreenReaderEnabled"));
  return running && g_variant_is_of_type(running.get(), G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(running.get());
}

}  // namespace tq_platform::gtk
