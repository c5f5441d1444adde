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

BindingEchoes::Verdict BindingEchoes::arrive(Way way, DictationRequest request, Clock::time_point now) {
  if (way == Way::Brought && !compositor_tells_) return Verdict::Counts;
  std::erase_if(copies_, [&](const Copy& copy) { return !copy.waiting && now - copy.since > kEchoWait; });
  const auto other = std::ranges::find_if(
      copies_, [&](const Copy& copy) { return copy.way != way && copy.request.key == request.key; });
  if (other != copies_.end()) {
    // A told copy stands in for its brought one that still waits.
    const bool counts = other->waiting;
    copies_.erase(other);
    return counts ? Verdict::Counts : Verdict::Echo;
  }
  const bool waits = way == Way::Brought;
  copies_.push_back({way, request, now, waits});
  return waits ? Verdict::Waits : Verdict::Counts;
}

std::vector<DictationRequest> BindingEchoes::overdue(Clock::time_point now) {
  std::vector<DictationRequest> due;
  for (Copy& copy : copies_) {
    if (!copy.waiting || now - copy.since < kToldWait) continue;
    copy.waiting = false;
    copy.since = now;
    due.push_back(copy.request);
  }
  return due;
}

}  // namespace tq_dictation_key
