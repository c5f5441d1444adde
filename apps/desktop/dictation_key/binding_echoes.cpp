#include "tq_dictation_key/binding_echoes.hpp"

#include <algorithm>
#include <ranges>

namespace tq_dictation_key {

std::optional<DictationKey> key_of_binding_command(std::string_view command) {
  auto words = command | std::views::split(' ') |
               std::views::transform([](auto word) { return std::string_view(word.begin(), word.end()); });
  const auto flag = std::ranges::find(words, kDictationFlag);
  if (flag == words.end() || std::next(flag) == words.end()) return std::nullopt;
  // The compositor tells the command as the configuration spells it, also with the quotes around the whole command
  // that keep a quoted path intact for the shell.
  std::string_view key = *std::next(flag);
  while (key.ends_with('"') || key.ends_with('\'')) key.remove_suffix(1);
  return parse_dictation_key(key);
}

bool BindingEchoes::is_echo(Way way, DictationKey key, Clock::time_point now) {
  if (way == Way::Brought && !compositor_tells_) return false;
  std::erase_if(expected_, [&](const Expected& expected) { return now - expected.since > kEchoWait; });
  const auto echo = std::ranges::find_if(
      expected_, [&](const Expected& expected) { return expected.way != way && expected.key == key; });
  if (echo != expected_.end()) {
    expected_.erase(echo);
    return true;
  }
  expected_.push_back({way, key, now});
  return false;
}

}  // namespace tq_dictation_key
