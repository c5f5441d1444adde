#include "dictation_remote.hpp"

#include "toolkit.hpp"

namespace tq_host {

void accept_dictation_keys(GApplication* application, std::function<void(DictationRequest)> on_key) {
  using Handler = std::function<void(DictationRequest)>;
  const Ref<GSimpleAction> action(g_simple_action_new(tq_dictation_key::kActionName, G_VARIANT_TYPE_STRING));
  const auto activate = +[](GSimpleAction*, GVariant* parameter, gpointer handler) {
    if (const auto request = tq_dictation_key::parse_dictation_request(g_variant_get_string(parameter, nullptr)))
      (*static_cast<Handler*>(handler))(*request);
  };
  g_signal_connect_data(
      action.get(), "activate", reinterpret_cast<GCallback>(activate), new Handler(std::move(on_key)),
      [](gpointer handler, GClosure*) { delete static_cast<Handler*>(handler); }, GConnectFlags{});
  g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(action.get()));
}

}  // namespace tq_host
