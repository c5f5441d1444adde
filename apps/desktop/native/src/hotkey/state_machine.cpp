#include "hotkey/state_machine.hpp"

#include <utility>

namespace tq_native {

using std::chrono::milliseconds;
using tq_base::Instant;

std::optional<HotkeyEvent> HotkeyStateMachine::process_transition(bool is_pressed, Instant now) {
  if (std::exchange(is_physically_pressed_, is_pressed) == is_pressed) return std::nullopt;
  switch (binding_.trigger) {
    case HotkeyTrigger::HoldToTalk: return is_pressed ? begin(HotkeyEventKind::Started, now) : release_hold(now);
    case HotkeyTrigger::ToggleToTalk: return is_pressed ? press_toggle(now) : std::nullopt;
    case HotkeyTrigger::DoubleTapLatch:
      if (is_pressed) return press_double_tap(now);
      release_double_tap(now);
  }
  return std::nullopt;
}

std::optional<HotkeyEvent> HotkeyStateMachine::release_hold(Instant now) {
  HotkeyEvent event = end(now);
  if (event.duration_ms < binding_.debounce_ms) event.kind = HotkeyEventKind::CancelledShortTap;
  return event;
}

std::optional<HotkeyEvent> HotkeyStateMachine::press_toggle(Instant now) {
  const bool bounced = last_toggle_ && now >= *last_toggle_ && now - *last_toggle_ < milliseconds(binding_.debounce_ms);
  if (bounced) return std::nullopt;
  last_toggle_ = now;
  return is_active_ ? end(now) : begin(HotkeyEventKind::Started, now);
}

std::optional<HotkeyEvent> HotkeyStateMachine::press_double_tap(Instant now) {
  if (is_active_) return end(now);
  if (is_within_double_tap_window(std::exchange(first_tap_release_, std::nullopt), now)) {
    return begin(HotkeyEventKind::Latched, now);
  }
  press_start_ = now;
  return std::nullopt;
}

void HotkeyStateMachine::release_double_tap(Instant now) {
  if (is_active_) return;
  if (is_within_double_tap_window(std::exchange(press_start_, std::nullopt), now)) first_tap_release_ = now;
}

bool HotkeyStateMachine::is_within_double_tap_window(std::optional<Instant> since, Instant now) const {
  return since && now >= *since && now - *since <= milliseconds(binding_.double_tap_window_ms);
}

HotkeyEvent HotkeyStateMachine::begin(HotkeyEventKind kind, Instant now) {
  is_active_ = true;
  press_start_ = now;
  return {kind, binding_.mode, binding_.trigger};
}

HotkeyEvent HotkeyStateMachine::end(Instant now) {
  is_active_ = false;
  const Instant start = std::min(std::exchange(press_start_, std::nullopt).value_or(now), now);
  const auto duration = std::chrono::duration_cast<milliseconds>(now - start);
  return {HotkeyEventKind::Stopped, binding_.mode, binding_.trigger, static_cast<std::uint64_t>(duration.count())};
}

}  // namespace tq_native
