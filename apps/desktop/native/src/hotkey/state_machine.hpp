#pragma once

#include "tq_base/clock.hpp"
#include "tq_native/hotkey_binding.hpp"

namespace tq_native {

enum class HotkeyEventKind { Started, Latched, Stopped, CancelledShortTap };
TQ_ENUM_NAMES(HotkeyEventKind, "started", "latched", "stopped", "cancelledShortTap")

struct HotkeyEvent {
  HotkeyEventKind kind{};
  DictationMode mode{};
  HotkeyTrigger trigger{};
  /// Of the dictation that ends.
  std::uint64_t duration_ms = 0;
};

/// Turns the presses and releases of one binding into the starts and stops of dictations.
class HotkeyStateMachine {
 public:
  explicit HotkeyStateMachine(HotkeyBinding binding) : binding_(std::move(binding)) {}

  const HotkeyBinding& binding() const { return binding_; }
  bool is_physically_pressed() const { return is_physically_pressed_; }

  /// A state that repeats the last one is absorbed.
  std::optional<HotkeyEvent> process_transition(bool is_pressed, tq_base::Instant now);
  /// Reports nothing, also in the middle of a dictation.
  void reset() { *this = HotkeyStateMachine(binding_); }

 private:
  std::optional<HotkeyEvent> release_hold(tq_base::Instant now);
  std::optional<HotkeyEvent> press_toggle(tq_base::Instant now);
  std::optional<HotkeyEvent> press_double_tap(tq_base::Instant now);
  void release_double_tap(tq_base::Instant now);
  bool is_within_double_tap_window(std::optional<tq_base::Instant> since, tq_base::Instant now) const;

  HotkeyEvent begin(HotkeyEventKind kind, tq_base::Instant now);
  HotkeyEvent end(tq_base::Instant now);

  HotkeyBinding binding_;
  bool is_physically_pressed_ = false;
  bool is_active_ = false;
  std::optional<tq_base::Instant> press_start_;
  std::optional<tq_base::Instant> last_toggle_;
  std::optional<tq_base::Instant> first_tap_release_;
};

}  // namespace tq_native
