#pragma once

#include "page_bridge.hpp"

namespace tq_host {

/// The window `main`. It starts hidden with its page loading, and closing only hides it. Main thread only.
class HubWindow {
 public:
  HubWindow(const std::filesystem::path& web_storage, tq_platform::MainLoop& main_loop, CommandSink sink);

  /// Also un-minimises and focuses it.
  void show();
  void hide();
  void emit(std::string_view name, const tq_base::Json& payload) { bridge_.emit(name, payload); }

 private:
  const tq_base::Owned<GtkWidget, gtk_widget_destroy> window_{gtk_window_new(GTK_WINDOW_TOPLEVEL)};
  WebKitWebView* const view_;
  PageBridge bridge_;
};

/// Tells the user in a dialog and on standard error. Returns at once.
void show_notice(GtkMessageType kind, const char* heading, const std::string& text,
                 std::function<void()> on_closed = {});

}  // namespace tq_host
