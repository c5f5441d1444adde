#include "page_bridge.hpp"

#include <format>

#include "toolkit.hpp"
#include "tq_app_context/embedded.hpp"
#include "tq_app_context/permissions.hpp"

namespace tq_host {
namespace {

using tq_base::Json;
using tq_desktop::refuse;
using Reply = tq_desktop::Core::Reply;

/// A promise in the page. Only the main thread may settle or drop it.
struct PendingCall {
  Ref<JSCContext> context;
  tq_base::Owned<WebKitScriptMessageReply, webkit_script_message_reply_unref> reply;

  void settle(const std::string& answer) const {
    const Ref<JSCValue> value(jsc_value_new_string(context.get(), answer.c_str()));
    webkit_script_message_reply_return_value(reply.get(), value.get());
  }
};

std::string as_text(const tq_desktop::CommandAnswer& answer) {
  if (answer) return Json::object({{"ok", *answer}}).dump();
  return Json::object({{"error", answer.error().message()}}).dump();
}

void open_url(const Json& arguments, Reply reply) {
  const auto url = tq_app_context::url_to_open(arguments["url"].as_string().value_or(""));
  if (!url) return reply(refuse(url.error()));
  const auto launched = [](GObject*, GAsyncResult* result, gpointer waiting) {
    const std::unique_ptr<Reply> reply(static_cast<Reply*>(waiting));
    if (g_app_info_launch_default_for_uri_finish(result, nullptr)) return (*reply)(Json());
    (*reply)(refuse("No application could open that address."));
  };
  g_app_info_launch_default_for_uri_async(std::string(url->text()).c_str(), nullptr, nullptr, launched,
                                          new Reply(std::move(reply)));
}

}  // namespace

PageBridge::PageBridge(WebKitWebView* view, std::string_view window_label, tq_platform::MainLoop& main_loop,
                       CommandSink sink)
    : view_(view), window_label_(window_label), main_loop_(main_loop), sink_(std::move(sink)) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  connect(content, "script-message-with-reply-received::quelvo", this,
          [](PageBridge* self, JSCValue* message, WebKitScriptMessageReply* reply) -> gboolean {
            self->on_message(message, reply);
            return TRUE;
          });
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "quelvo", nullptr);

  const tq_base::Owned<WebKitUserScript, webkit_user_script_unref> script(
      webkit_user_script_new(std::string(tq_app_context::bridge_script()).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(content, script.get());
}

PageBridge::~PageBridge() {
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view_), this);
}

void PageBridge::emit(std::string_view name, const Json& payload) {
  // The payload goes in as one string, so nothing in it is ever read as script.
  const std::string script = std::format("void dispatchEvent(new CustomEvent({}, {{detail: {}}}))", Json(name).dump(),
                                         Json(payload.dump()).dump());
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void PageBridge::on_message(JSCValue* message, WebKitScriptMessageReply* reply) {
  PendingCall pending{retain(jsc_value_get_context(message)), {webkit_script_message_reply_ref(reply), {}}};
  Reply answer = [&main_loop = main_loop_, pending = std::move(pending)](const auto& outcome) mutable {
    main_loop.post([pending = std::move(pending), text = as_text(outcome)] { pending.settle(text); });
  };

  const tq_base::Owned<char, g_free> text(jsc_value_to_string(message));
  const auto request = Json::parse(text ? text.get() : "");
  if (!request) return answer(refuse("invalid request: " + request.error().message));
  call(*request, std::move(answer));
}

void PageBridge::call(const Json& request, Reply reply) {
  const std::string_view command = request["command"].as_string().value_or("");
  const auto service = tq_app_context::authorize(window_label_, command);
  if (!service) return reply(refuse(service.error()));
  switch (*service) {
    using enum tq_app_context::Service;
    case Application: return sink_(std::string(command), request["args"], std::move(reply));
    case OpenUrl: return open_url(request["args"], std::move(reply));
    case HideWindow: gtk_widget_hide(gtk_widget_get_toplevel(GTK_WIDGET(view_))); break;
    // The page keeps its own listeners.
    case Events: break;
  }
  reply(Json());
}

}  // namespace tq_host
