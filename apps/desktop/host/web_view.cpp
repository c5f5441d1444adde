#include "web_view.hpp"

#include <csignal>

#include "toolkit.hpp"
#include "tq_app_context/assets.hpp"
#include "tq_base/log.hpp"
#include "tq_base/worker_pool.hpp"
#include "web_driver.hpp"

namespace tq_host {
namespace {

using tq_app_context::ServedAsset;

constexpr guint kSecondsBeforeReload = 1;

void respond(WebKitURISchemeRequest* request, const std::optional<ServedAsset>& asset) {
  if (!asset) {
    const tq_base::Owned<GError, g_error_free> error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no asset"));
    return webkit_uri_scheme_request_finish_error(request, error.get());
  }
  const auto size = static_cast<gssize>(asset->body.size());
  const Ref<GInputStream> body(g_memory_input_stream_new_from_data(g_memdup2(asset->body.data(), size), size, g_free));
  const Ref<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(body.get(), size));
  webkit_uri_scheme_response_set_content_type(response.get(), asset->content_type.c_str());

  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", asset->content_type.c_str());
  if (const auto& policy = asset->content_security_policy) {
    soup_message_headers_append(headers, "Content-Security-Policy", policy->c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

struct AssetServer {
  void serve(WebKitURISchemeRequest* request) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    workers.post([this, request = retain(request), path = std::string(path ? path : "")]() mutable {
      main_loop.post(
          [request = std::move(request), asset = tq_app_context::serve_asset(path)] { respond(request.get(), asset); });
    });
  }

  tq_platform::MainLoop& main_loop;
  tq_base::WorkerPool workers{2};
};

Ref<WebKitWebContext> make_context(const std::filesystem::path& folder, tq_platform::MainLoop& main_loop) {
  const Ref<WebKitWebsiteDataManager> storage(webkit_website_data_manager_new(
      "base-data-directory", folder.c_str(), "base-cache-directory", (folder / "cache").c_str(), nullptr));
  Ref<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(storage.get()));
  // This model has no disk cache, so nothing that the page shows is left outside the encrypted database.
  webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  connect(context.get(), "download-started", nullptr,
          [](gpointer, WebKitDownload* download) { webkit_download_cancel(download); });

  webkit_web_context_register_uri_scheme(
      context.get(), tq_app_context::kScheme,
      [](WebKitURISchemeRequest* request, gpointer server) { static_cast<AssetServer*>(server)->serve(request); },
      new AssetServer{main_loop}, [](gpointer server) { delete static_cast<AssetServer*>(server); });
  // The clipboard and random UUIDs exist only in a secure context.
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context.get()),
                                                        tq_app_context::kScheme);
  return context;
}

Ref<WebKitSettings> make_settings() {
  Ref<WebKitSettings> settings(webkit_settings_new());
  webkit_settings_set_enable_page_cache(settings.get(), FALSE);
  return settings;
}

gboolean refuse_foreign_pages(gpointer, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const bool is_ours =
      type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      tq_app_context::is_application_url(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
  is_ours ? webkit_policy_decision_use(decision) : webkit_policy_decision_ignore(decision);
  return TRUE;
}

/// Cut, copy and paste stay; a browser's back and reload have no place here.
gboolean suppress_browser_menu(gpointer, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult* hit) {
  return !webkit_hit_test_result_context_is_editable(hit) && !webkit_hit_test_result_context_is_selection(hit);
}

/// The window lives as long as the process, so a page that died would stay blank.
void reload_after_crash(WebKitWebView* view) {
  tq_base::log::warn("tq_desktop::host", "web process ended");
  const auto reload = [](gpointer view) -> gboolean {
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), tq_app_context::kEntryUrl);
    return G_SOURCE_REMOVE;
  };
  g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, kSecondsBeforeReload, reload, g_object_ref(view), g_object_unref);
}

void offer_to_web_driver(WebKitWebView* view, WebKitAutomationSession* session) {
  const tq_base::Owned<WebKitApplicationInfo, webkit_application_info_unref> info(webkit_application_info_new());
  webkit_application_info_set_name(info.get(), "Quelvo");
  webkit_automation_session_set_application_info(session, info.get());
  connect(session, "create-web-view", view, [](WebKitWebView* the_only_one) { return the_only_one; });
}

}  // namespace

void keep_web_views_light() {
  // Acceleration costs over 100 MB, all day, for a page that hardly moves.
  g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", /*overwrite=*/FALSE);
  // It would poll the machine's free memory for as long as we run, and one small page has no caches to give back.
  g_setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", /*overwrite=*/FALSE);
}

void keep_remote_inspectors_out() {
  if (is_driven_by_web_driver()) return;
  // WebKit opens an inspector's port itself wherever these name one.
  g_unsetenv("WEBKIT_INSPECTOR_SERVER");
  g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
}

WebKitWebView* make_web_view(const std::filesystem::path& folder, tq_platform::MainLoop& main_loop) {
  const gboolean is_driven = is_driven_by_web_driver();
  const auto context = make_context(folder, main_loop);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(), "settings",
                                            make_settings().get(), "is-controlled-by-automation", is_driven, nullptr));
  connect(view, "decide-policy", nullptr, refuse_foreign_pages);
  connect(view, "context-menu", nullptr, suppress_browser_menu);
  connect(view, "web-process-terminated", view, reload_after_crash);
  if (is_driven) {
    // WebDriver has no way to read the console.
    webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(view), TRUE);
    connect(context.get(), "automation-started", view, offer_to_web_driver);
    // The driver ends its session by closing the page, and waits for us to go.
    connect(view, "close", nullptr, [] { std::raise(SIGTERM); });
    webkit_web_context_set_automation_allowed(context.get(), TRUE);
  }
  return view;
}

}  // namespace tq_host
