#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tq_dictation_key {

/// What `Quelvo --dictation press|release|toggle` asks of the running instance, so that a compositor's own key
/// binding can stand in for the hotkey.
enum class DictationKey { Press, Release, Toggle };

/// A key and when the process that sent it started, in the system's clock ticks since boot: a compositor starts the
/// release's command after the press's, but the release may reach us first.
struct DictationRequest {
  DictationKey key{};
  std::uint64_t sender_started = 0;
};

inline constexpr std::string_view kDictationFlag = "--dictation";
/// The running instance's action that takes the key's word.
inline constexpr const char* kActionName = "dictation";

/// Null when the arguments hold no `--dictation`; else the word after it, which may be wrong or missing.
std::optional<std::string_view> dictation_request(std::span<char*> arguments);
std::optional<DictationKey> parse_dictation_key(std::string_view word);
/// "press 1234": the word, then the sender's start. Without a start, 0.
std::optional<DictationRequest> parse_dictation_request(std::string_view text);

/// Hands the key to the instance that holds our name on the session bus, and gives the exit status: 0, 1 when none
/// is running or the bus can't be reached, 2 for a wrong word. It says why on stderr.
int send_dictation_key(std::string_view word);

}  // namespace tq_dictation_key
