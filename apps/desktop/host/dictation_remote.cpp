#include "dictation_remote.hpp"

#include <algorithm>
#include <cstdio>
#include <format>
#include <string>

#include "toolkit.hpp"
#include "tq_types/identity.hpp"

namespace tq_host {
namespace {

constexpr const char* kActionName = "dictation";

std::string object_path_of(std::string_view application_id) {
  std::string path = "/" + std::string(application_id);
  std::ranges::replace(path, '.', '/');
  return path;
}

void report(const std::string& message) { std::fputs((message + "\n").c_str(), stderr); }

bool names_no_running_instance(const GError* error) {
  return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT);
}

}  // namespace

std::optional<std::string_view> dictation_request(std::span<char*> arguments) {
  const auto flag = std::ranges::find(arguments, kDictationFlag);
  if (flag == arguments.end()) return std::nullopt;
  return std::next(flag) == arguments.end() ? std::string_view() : std::string_view(*std::next(flag));
}

std::optional<DictationKey> parse_dictation_key(std::string_view word) {
  if (word == "press") return DictationKey::Press;
  if (word == "release") return DictationKey::Release;
  if (word == "toggle") return DictationKey::Toggle;
  return std::nullopt;
}

int send_dictation_key(std::string_view word) {
  if (!parse_dictation_key(word)) {
    report("usage: Quelvo --dictation press|release|toggle");
    return 2;
  }
  GError* error = nullptr;
  const Ref<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (!bus) {
    report(std::format("Quelvo can't reach the session bus: {}", error->message));
    g_error_free(error);
    return 1;
  }
  // Straight to the running instance's actions: starting a primary instance of our own would take its name.
  const std::string id(tq_types::kBundleIdentifier);
  GVariantBuilder parameter;
  g_variant_builder_init(&parameter, G_VARIANT_TYPE("av"));
  g_variant_builder_add(&parameter, "v", g_variant_new_string(std::string(word).c_str()));
  const tq_base::Owned<GVariant, g_variant_unref> reply(
      g_dbus_connection_call_sync(bus.get(), id.c_str(), object_path_of(id).c_str(), "org.gtk.Actions", "Activate",
                                  g_variant_new("(sava{sv})", kActionName, &parameter, nullptr), nullptr,
                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, &error));
  if (reply) return 0;
  report(names_no_running_instance(error)
             ? std::string("Quelvo is not running, so there is no dictation to start or stop.")
             : std::format("Quelvo did not take the dictation key: {}", error->message));
  g_error_free(error);
  return 1;
}

void accept_dictation_keys(GApplication* application, std::function<void(DictationKey)> on_key) {
  using Handler = std::function<void(DictationKey)>;
  const Ref<GSimpleAction> action(g_simple_action_new(kActionName, G_VARIANT_TYPE_STRING));
  const auto activate = +[](GSimpleAction*, GVariant* parameter, gpointer handler) {
    if (const auto key = parse_dictation_key(g_variant_get_string(parameter, nullptr)))
      (*static_cast<Handler*>(handler))(*key);
  };
  g_signal_connect_data(
      action.get(), "activate", reinterpret_cast<GCallback>(activate), new Handler(std::move(on_key)),
      [](gpointer handler, GClosure*) { delete static_cast<Handler*>(handler); }, GConnectFlags{});
  g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(action.get()));
}

}  // namespace tq_host
