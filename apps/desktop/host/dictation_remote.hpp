#pragma once

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace tq_host {

/// What `Quelvo --dictation press|release|toggle` asks of the running instance, so that a compositor's own key
/// binding can stand in for the hotkey.
enum class DictationKey { Press, Release, Toggle };

inline constexpr std::string_view kDictationFlag = "--dictation";

/// Null when the arguments hold no `--dictation`; else the word after it, which may be wrong or missing.
std::optional<std::string_view> dictation_request(std::span<char*> arguments);
std::optional<DictationKey> parse_dictation_key(std::string_view word);

/// Hands the key to the instance that holds our name on the session bus, and gives the exit status. It says on
/// stderr why, when none is running or the bus can't be reached.
int send_dictation_key(std::string_view word);

/// Lets `send_dictation_key` reach `on_key`, which runs on the main thread. Call before the application registers.
void accept_dictation_keys(GApplication* application, std::function<void(DictationKey)> on_key);

}  // namespace tq_host
