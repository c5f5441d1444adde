#pragma once

#include <gio/gio.h>

#include <atomic>

#include "glib_handles.hpp"
#include "tq_base/guarded.hpp"
#include "tq_platform/display.hpp"

namespace tq_platform::gtk {

/// The desktop's settings, followed as they change so that nobody has to wait for them. Lives on the main thread.
class DesktopSettings {
 public:
  DesktopSettings();
  ~DesktopSettings();

  /// These two are safe from any thread.
  DisplayOptions options() const { return options_.copy(); }
  /// Device pixels to a logical one.
  int scale() const { return scale_; }

  bool is_screen_reader_running() const;

 private:
  void refresh();

  tq_base::Guarded<DisplayOptions> options_;
  std::atomic<int> scale_ = 1;
  const Ref<GCancellable> connecting_{g_cancellable_new()};
  const Ref<GSettings> assistive_tools_;
  Ref<GDBusProxy> accessibility_status_;
};

}  // namespace tq_platform::gtk
