#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <list>
#include <map>

#include "mark.hpp"

typedef struct _AppIndicator AppIndicator;

namespace tq_host {

struct TrayActions {
  std::function<void()> open_hub;
  std::function<void()> toggle_dictation;
  std::function<void(tq_desktop::TrayToggle)> toggle;
  std::function<void()> quit;
};

/// The tray's icon and menu. Main thread only.
class Tray {
 public:
  /// `icon_folder` is where `write_tray_icons` wrote.
  Tray(const std::filesystem::path& icon_folder, const TrayActions& actions);
  Tray(const Tray&) = delete;
  ~Tray();

  void show_status(tq_desktop::DictationStatus status);
  void set_check(tq_desktop::TrayToggle item, bool checked);

 private:
  GtkWidget* add_item(GtkWidget* item, std::function<void()> action = {});
  void create_indicator();
  void check_registration_later();
  void follow_desktop();
  void show_icon();

  const std::filesystem::path icon_folder_;
  const Ref<GtkWidget> menu_{GTK_WIDGET(g_object_ref_sink(gtk_menu_new()))};
  std::list<std::function<void()>> actions_;
  GtkWidget* open_item_ = nullptr;
  GtkWidget* dictation_item_ = nullptr;
  std::map<tq_desktop::TrayToggle, GtkWidget*> check_items_;
  bool is_setting_check_ = false;
  Ref<AppIndicator> indicator_;
  TrayIcon icon_;
  guint animation_ = 0;
  guint registration_check_ = 0;
};

}  // namespace tq_host
