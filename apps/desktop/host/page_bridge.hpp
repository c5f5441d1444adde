#pragma once

#include <webkit2/webkit2.h>

#include "shell/core.hpp"
#include "tq_platform/main_loop.hpp"

namespace tq_host {

/// Runs one of the application's commands. The reply may be called on any thread.
using CommandSink = std::function<void(std::string command, tq_base::Json arguments, tq_desktop::Core::Reply reply)>;

/// The host's end of `window.__QUELVO__`. Main thread only.
class PageBridge {
 public:
  /// Make it before the view loads anything. The view must outlive it.
  PageBridge(WebKitWebView* view, std::string_view window_label, tq_platform::MainLoop& main_loop, CommandSink sink);
  PageBridge(const PageBridge&) = delete;
  ~PageBridge();

  void emit(std::string_view name, const tq_base::Json& payload);

 private:
  void on_message(JSCValue* message, WebKitScriptMessageReply* reply);
  void call(const tq_base::Json& request, tq_desktop::Core::Reply reply);

  WebKitWebView* const view_;
  const std::string window_label_;
  tq_platform::MainLoop& main_loop_;
  const CommandSink sink_;
};

}  // namespace tq_host
