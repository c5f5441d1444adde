#include "dictation_remote.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <format>
#include <sstream>
#include <string>

#include "toolkit.hpp"
#include "tq_base/files.hpp"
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

/// The 22nd field of the process's status, after its name, which may hold spaces and parentheses.
std::uint64_t own_start_ticks() {
  const auto status = tq_base::read_file("/proc/self/stat").value_or("");
  const auto name_end = status.rfind(')');
  if (name_end == std::string::npos) return 0;
  std::istringstream fields(status.substr(name_end + 2));
  std::string field;
  for (int index = 3; index < 22 && fields >> field; ++index) {
  }
  std::uint64_t ticks = 0;
  fields >> ticks;
  return ticks;
}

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

std::optional<DictationRequest> parse_dictation_request(std::string_view text) {
  const auto space = text.find(' ');
  const auto key = parse_dictation_key(text.substr(0, space));
  if (!key) return std::nullopt;
  DictationRequest request{.key = *key};
  if (space == std::string_view::npos) return request;
  const auto started = text.substr(space + 1);
  const auto [end, error] = std::from_chars(started.data(), started.data() + started.size(), request.sender_started);
  if (error != std::errc() || end != started.data() + started.size()) return std::nullopt;
  return request;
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
  g_variant_builder_add(&parameter, "v", g_variant_new_string(std::format("{} {}", word, own_start_ticks()).c_str()));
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

void accept_dictation_keys(GApplication* application, std::function<void(DictationRequest)> on_key) {
  using Handler = std::function<void(DictationRequest)>;
  const Ref<GSimpleAction> action(g_simple_action_new(kActionName, G_VARIANT_TYPE_STRING));
  const auto activate = +[](GSimpleAction*, GVariant* parameter, gpointer handler) {
    if (const auto request = parse_dictation_request(g_variant_get_string(parameter, nullptr)))
      (*static_cast<Handler*>(handler))(*request);
  };
  g_signal_connect_data(
      action.get(), "activate", reinterpret_cast<GCallback>(activate), new Handler(std::move(on_key)),
      [](gpointer handler, GClosure*) { delete static_cast<Handler*>(handler); }, GConnectFlags{});
  g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(action.get()));
}

}  // namespace tq_host
