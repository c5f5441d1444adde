#include "tray.hpp"

#include <gdk/gdkwayland.h>
#include <libayatana-appindicator/app-indicator.h>

#include "tq_base/ascii.hpp"
#include "tq_types/identity.hpp"

// The library would have us use its successor, whose menus few trays can show yet.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace tq_host {
namespace {

using tq_desktop::DictationStatus;
using tq_desktop::TrayToggle;

constexpr guint kFrameMs = 125;
constexpr guint kSecondsToRegister = 3;

constexpr std::pair<TrayToggle, const char*> kCheckItems[] = {{TrayToggle::HollinMode, "Hollin Mode"},
                                                              {TrayToggle::LaunchAtLogin, "Launch at Login"},
                                                              {TrayToggle::StartInTray, "Start in Tray"}};

bool is_set(gpointer object, const char* property) {
  gboolean value = FALSE;
  g_object_get(object, property, &value, nullptr);
  return value;
}

bool is_theme_dark() {
  gchar* name = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-theme-name", &name, nullptr);
  const tq_base::Owned<gchar, g_free> theme(name);
  return is_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme") ||
         (theme && tq_base::ascii::lowercased(name).contains("dark"));
}

/// Where the desktop shows no tray, the library falls back to an icon in the old X11 tray. Wayland has none: the icon
/// gets no window, and GTK printed a critical warning at every start. There such a desktop shows no icon at all.
GType indicator_type() {
  static const GType type = g_type_register_static_simple(
      APP_INDICATOR_TYPE, "QuelvoIndicator", sizeof(AppIndicatorClass),
      [](gpointer type_class, gpointer) {
        if (!GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default())) return;
        auto* indicator_class = static_cast<AppIndicatorClass*>(type_class);
        indicator_class->fallback = [](AppIndicator*) -> GtkStatusIcon* { return nullptr; };
        indicator_class->unfallback = [](AppIndicator*, GtkStatusIcon*) {};
      },
      sizeof(AppIndicator), nullptr, GTypeFlags{});
  return type;
}

}  // namespace

Tray::Tray(const std::filesystem::path& icon_folder, const TrayActions& actions) : icon_folder_(icon_folder) {
  open_item_ = add_item(gtk_menu_item_new_with_label("Open Quelvo Hub"), actions.open_hub);
  dictation_item_ = add_item(gtk_menu_item_new_with_label(""), actions.toggle_dictation);
  add_item(gtk_separator_menu_item_new());
  for (const auto& [item, label] : kCheckItems) {
    check_items_[item] = add_item(gtk_check_menu_item_new_with_label(label), [this, item, toggle = actions.toggle] {
      if (!is_setting_check_) toggle(item);
    });
  }
  add_item(gtk_separator_menu_item_new());
  add_item(gtk_menu_item_new_with_label("Quit Quelvo"), actions.quit);

  create_indicator();
  connect(gtk_settings_get_default(), "notify", this, [](Tray* self) { self->follow_desktop(); });
  check_registration_later();
}

Tray::~Tray() {
  g_signal_handlers_disconnect_by_data(gtk_settings_get_default(), this);
  g_clear_handle_id(&animation_, g_source_remove);
  g_clear_handle_id(&registration_check_, g_source_remove);
}

void Tray::create_indicator() {
  indicator_.reset();
  const std::string id(tq_types::kBundleIdentifier);
  // Not by the constructor function, which prints its deprecation at every start.
  indicator_.reset(APP_INDICATOR(g_object_new(indicator_type(), "id", id.c_str(), "category", "ApplicationStatus",
                                              "icon-theme-path", icon_folder_.c_str(), nullptr)));
  show_status(icon_.status);
  app_indicator_set_title(indicator_.get(), "Quelvo");
  app_indicator_set_menu(indicator_.get(), GTK_MENU(menu_.get()));
  app_indicator_set_secondary_activate_target(indicator_.get(), open_item_);
  app_indicator_set_status(indicator_.get(), APP_INDICATOR_STATUS_ACTIVE);
}

// On a busy machine, as at login, the library can hear of the tray before it has its own bus connection, and gives up.
void Tray::check_registration_later() {
  const auto check = [](gpointer tray) -> gboolean {
    auto* self = static_cast<Tray*>(tray);
    GObject* indicator = G_OBJECT(self->indicator_.get());
    // When it gives up it keeps a reference to itself, and with that the bus path which a new one needs.
    if (!is_set(indicator, "connected") && indicator->ref_count > 1) {
      g_object_run_dispose(indicator);
      self->create_indicator();
      return G_SOURCE_CONTINUE;
    }
    self->registration_check_ = 0;
    return G_SOURCE_REMOVE;
  };
  registration_check_ = g_timeout_add_seconds(kSecondsToRegister, check, this);
}

GtkWidget* Tray::add_item(GtkWidget* item, std::function<void()> action) {
  gtk_menu_shell_append(GTK_MENU_SHELL(menu_.get()), item);
  gtk_widget_show(item);
  if (action) {
    connect(item, "activate", &actions_.emplace_back(std::move(action)), [](std::function<void()>* run) { (*run)(); });
  }
  return item;
}

void Tray::show_status(DictationStatus status) {
  icon_.status = status;
  gtk_menu_item_set_label(GTK_MENU_ITEM(dictation_item_),
                          status == DictationStatus::Recording ? "Stop Dictation" : "Start Dictation");
  follow_desktop();
}

void Tray::set_check(TrayToggle item, bool checked) {
  // Setting the mark activates the item, as a click does.
  is_setting_check_ = true;
  gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(check_items_.at(item)), checked);
  is_setting_check_ = false;
}

void Tray::follow_desktop() {
  icon_.on_dark = is_theme_dark();
  icon_.frame = 0;
  show_icon();

  g_clear_handle_id(&animation_, g_source_remove);
  if (!icon_.is_animated() || !is_set(gtk_settings_get_default(), "gtk-enable-animations")) return;
  const auto advance = [](gpointer tray) -> gboolean {
    auto* self = static_cast<Tray*>(tray);
    self->icon_.frame = (self->icon_.frame + 1) % kTrayFrames;
    self->show_icon();
    return G_SOURCE_CONTINUE;
  };
  animation_ = g_timeout_add(kFrameMs, advance, this);
}

void Tray::show_icon() {
  const std::string description = "Quelvo: " + std::string(tq_base::enum_name(icon_.status));
  app_indicator_set_icon_full(indicator_.get(), icon_.name().c_str(), description.c_str());
}

}  // namespace tq_host
