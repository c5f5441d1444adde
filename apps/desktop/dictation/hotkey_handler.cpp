#include "dictation/hotkey_handler.hpp"

namespace tq_desktop {
namespace {

using namespace std::chrono_literals;

constexpr auto kDebounce = 80ms;
constexpr auto kDoubleTapWindow = 350ms;

}  // namespace

void HotkeyHandler::handle(HotkeyEdge edge, const tq_types::HotkeyConfig& config, tq_base::Instant at) {
  switch (config.trigger) {
    case tq_types::HotkeyTrigger::HoldToTalk: return hold(edge, config.mode, at);
    case tq_types::HotkeyTrigger::DoubleTapLatch: return latch(edge, config.mode, at);
    case tq_types::HotkeyTrigger::ToggleToTalk:
      if (edge != HotkeyEdge::Pressed || (pressed_at_ && at - *pressed_at_ < kDebounce)) return;
      pressed_at_ = at;
      return toggle(config.mode);
  }
}

void HotkeyHandler::toggle(tq_types::DictationMode mode) {
  // The dictation announces its own failures.
  if (dictation_.is_recording()) {
    dictation_.stop({});
  } else {
    static_cast<void>(dictation_.start(mode));
  }
}

void HotkeyHandler::hold(HotkeyEdge edge, tq_types::DictationMode mode, tq_base::Instant at) {
  if (edge == HotkeyEdge::Pressed) {
    // A slip of the finger must not throw away a take that the tray or the Hub began.
    pressed_at_ = dictation_.is_recording() ? std::nullopt : std::optional(at);
    static_cast<void>(dictation_.start(mode));
    return;
  }
  if (!dictation_.is_recording()) return;
  if (pressed_at_ && (edge == HotkeyEdge::Cancelled || at - *pressed_at_ < kDebounce)) {
    dictation_.cancel();
  } else {
    dictation_.stop({});
  }
}

void HotkeyHandler::latch(HotkeyEdge edge, tq_types::DictationMode mode, tq_base::Instant at) {
  const auto is_recent = [&](const auto& earlier) { return earlier && at - *earlier <= kDoubleTapWindow; };
  if (edge != HotkeyEdge::Pressed) {
    tapped_at_ = is_recent(std::exchange(pressed_at_, std::nullopt)) ? std::optional(at) : std::nullopt;
  } else if (is_recent(std::exchange(tapped_at_, std::nullopt)) || dictation_.is_recording()) {
    toggle(mode);
  } else {
    pressed_at_ = at;
  }
}

}  // namespace tq_desktop
