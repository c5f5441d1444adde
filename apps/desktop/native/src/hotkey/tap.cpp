#include "hotkey/tap.hpp"

#include <algorithm>

#include "hotkey/press_state.hpp"
#include "tq_platform/permissions.hpp"

namespace tq_native {

using tq_platform::KeyEvent;

HotkeyTap::HotkeyTap(const tq_platform::Backend& backend, const std::vector<HotkeyBinding>& bindings)
    : backend_(backend) {
  for (const HotkeyBinding& binding : bindings) state_->lock()->machines.emplace_back(binding);
}

tq_base::Result<void, HotkeyTapError> HotkeyTap::start(bool prompt_accessibility, Handler on_event) {
  if (!backend_.permissions->is_accessibility_trusted(prompt_accessibility)) {
    return std::unexpected(HotkeyTapError::AccessibilityPermissionDenied);
  }
  if (!can_see_every_binding()) return std::unexpected(HotkeyTapError::EventTapCreationFailed);
  auto key_tap = backend_.keyboard->listen([weak = std::weak_ptr(state_), clock = backend_.clock](KeyEvent event) {
    if (const auto state = weak.lock()) handle(*state, event, clock->instant());
  });
  if (!key_tap) return std::unexpected(HotkeyTapError::EventTapCreationFailed);

  // Swapping lets the previous tap go after the lock.
  const auto state = state_->lock();
  state->key_tap.swap(key_tap);
  state->on_event = std::move(on_event);
  return {};
}

void HotkeyTap::stop() {
  std::unique_ptr<tq_platform::KeyTap> released_after_the_lock;
  const auto state = state_->lock();
  released_after_the_lock = std::move(state->key_tap);
  state->on_event = nullptr;
  for (HotkeyStateMachine& machine : state->machines) machine.reset();
}

bool HotkeyTap::can_see_every_binding() const {
  if (backend_.keyboard->reports_fn_key()) return true;
  return std::ranges::none_of(state_->lock()->machines,
                              [](const HotkeyStateMachine& machine) { return needs_fn_key(machine.binding().target); });
}

void HotkeyTap::handle(SharedState& shared, const KeyEvent& key_event, tq_base::Instant now) {
  auto state = shared.lock();
  if (!state->key_tap) return;
  if (key_event.type == KeyEvent::Type::TapDisabled) return state->key_tap->enable();

  std::vector<HotkeyEvent> events;
  for (HotkeyStateMachine& machine : state->machines) {
    const auto pressed = evaluate_press_state(machine.binding().target, machine.is_physically_pressed(), key_event);
    if (!pressed) continue;
    if (const auto event = machine.process_transition(*pressed, now)) events.push_back(*event);
  }
  const Handler on_event = state->on_event;
  state.unlock();
  if (on_event) std::ranges::for_each(events, on_event);
}

}  // namespace tq_native
