#pragma once

#include "page_bridge.hpp"
#include "tq_platform/linux/dialog_parent.hpp"

namespace tq_host {

/// The window `main`. It starts hidden with its page loading, and closing only hides it. While it is shown,
/// `dialog_parent` names it, so that the desktop's questions stand above it. Main thread only.
class HubWindow {
 public:
  HubWindow(const std::filesystem::path& web_storage, tq_platform::MainLoop& main_loop, CommandSink sink,
            std::shared_ptr<tq_platform::DialogParent> dialog_parent);
  ~HubWindow();

  /// Also un-minimises and focuses it.
  void show();
  void hide();
  void emit(std::string_view name, const tq_base::Json& payload) { bridge_.emit(name, payload); }

 private:
  const std::shared_ptr<tq_platform::DialogParent> dialog_parent_;
  const tq_base::Owned<GtkWidget, gtk_widget_destroy> window_{gtk_window_new(GTK_WINDOW_TOPLEVEL)};
  WebKitWebView* const view_;
  PageBridge bridge_;
};

/// Tells the user in a dialog and on standard error. Returns at once.
void show_notice(GtkMessageType kind, const char* heading, const std::string& text,
                 std::function<void()> on_closed = {});

}  // namespace tq_host
