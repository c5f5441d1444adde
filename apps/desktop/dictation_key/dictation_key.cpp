#include "tq_dictation_key/dictation_key.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <format>
#include <string>

#include "tq_dictation_key/session_bus_call.hpp"
#include "tq_types/identity.hpp"

namespace tq_dictation_key {
namespace {

std::string object_path_of(std::string_view application_id) {
  std::string path = "/" + std::string(application_id);
  std::ranges::replace(path, '.', '/');
  return path;
}

void report(const std::string& message) { std::fputs((message + "\n").c_str(), stderr); }

/// The 22nd field of the process's status, after its name, which may hold spaces and parentheses.
std::uint64_t own_start_ticks() {
  std::FILE* file = std::fopen("/proc/self/stat", "re");
  if (file == nullptr) return 0;
  char buffer[1024];
  const std::size_t size = std::fread(buffer, 1, sizeof buffer - 1, file);
  std::fclose(file);
  const std::string_view status(buffer, size);
  std::size_t at = status.rfind(')');
  for (int field = 2; field < 22 && at != std::string_view::npos; ++field) at = status.find(' ', at + 1);
  std::uint64_t ticks = 0;
  if (at != std::string_view::npos) std::from_chars(status.data() + at + 1, status.data() + status.size(), ticks);
  return ticks;
}

bool names_no_running_instance(std::string_view error_name) {
  return error_name == "org.freedesktop.DBus.Error.ServiceUnknown" ||
         error_name == "org.freedesktop.DBus.Error.NameHasNoOwner" ||
         error_name == "org.freedesktop.DBus.Error.UnknownObject";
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
  // Straight to the running instance's actions: starting a primary instance of our own would take its name.
  const std::string id(tq_types::kBundleIdentifier);
  const auto answer = activate_action_on_session_bus(id, object_path_of(id), kActionName,
                                                     std::format("{} {}", word, own_start_ticks()));
  if (answer) return 0;
  if (answer.error().error_name.empty())
    report("Quelvo can't reach the session bus: " + answer.error().message);
  else if (names_no_running_instance(answer.error().error_name))
    report("Quelvo is not running, so there is no dictation to start or stop.");
  else
    report("Quelvo did not take the dictation key: " + answer.error().message);
  return 1;
}

}  // namespace tq_dictation_key
