#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <filesystem>

#include "state/shell_services.hpp"
#include "toolkit.hpp"

/// The product mark, drawn for the window and the tray.
namespace tq_host {

Ref<GdkPixbuf> draw_window_icon();

inline constexpr int kTrayFrames = 8;

struct TrayIcon {
  tq_desktop::DictationStatus status{};
  bool on_dark = false;
  /// Below `kTrayFrames`. It counts only when the icon is animated.
  int frame = 0;

  bool is_animated() const;
  /// Its file's name, without ".png".
  std::string name() const;
};

/// A tray takes its icons as files. False when they could not all be written. Safe from any thread.
bool write_tray_icons(const std::filesystem::path& folder);

}  // namespace tq_host
