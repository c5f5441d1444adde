#include "exports/boundary.hpp"
#include "tq_platform/permissions.hpp"

using namespace tq_native;
using tq_base::enum_name;
using tq_base::log::Level;

namespace {

constexpr std::uint32_t kDebounceMs = 80;
constexpr std::uint32_t kDoubleTapWindowMs = 350;

constexpr int32_t kRegistered = 0;
constexpr int32_t kBadArguments = -1;
constexpr int32_t kNotTrusted = -2;
constexpr int32_t kNoTap = -3;

std::optional<HotkeyBinding> parse_binding(const std::string& shortcut, const std::string& trigger_text,
                                           const std::string& mode_text) {
  const auto trigger = tq_base::enum_from_name<HotkeyTrigger>(trigger_text);
  const auto mode = tq_base::enum_from_name<DictationMode>(mode_text);
  auto binding =
      trigger && mode ? HotkeyBinding::parse(shortcut, *trigger, *mode, kDebounceMs, kDoubleTapWindowMs) : std::nullopt;
  if (!binding) {
    log_line(Level::Warn, "tq_mac_hotkey_register parse failed shortcut={} trigger={} mode={}", shortcut, trigger_text,
             mode_text);
  }
  return binding;
}

// The core tells a starting press from a stopping one by its own state.
const char* edge_name(const HotkeyEvent& event) {
  if (event.kind == HotkeyEventKind::CancelledShortTap) return "cancelled";
  return event.kind == HotkeyEventKind::Stopped && event.trigger == HotkeyTrigger::HoldToTalk ? "released" : "pressed";
}

void report(const HotkeyEvent& event, tq_mac_hotkey_callback callback) {
  const std::string mode(enum_name(event.mode));
  const std::string trigger(enum_name(event.trigger));
  log_line(Level::Debug, "hotkey tap event {}(mode: {}, trigger: {}, durationMs: {})", enum_name(event.kind), mode,
           trigger, event.duration_ms);
  callback(edge_name(event), mode.c_str(), trigger.c_str());
}

int32_t start_tap(BridgeRuntime& runtime, const HotkeyBinding& binding, bool prompt, tq_mac_hotkey_callback callback) {
  auto tap = std::make_unique<HotkeyTap>(runtime.backend, std::vector{binding});
  const auto started = tap->start(prompt, [callback](const HotkeyEvent& event) { report(event, callback); });
  if (started) {
    runtime.hotkey.replace(std::move(tap));
    log_line(Level::Info, "tq_mac_hotkey_register CGEventTap created OK");
    return kRegistered;
  }
  if (started.error() == HotkeyTapError::AccessibilityPermissionDenied) {
    log_line(Level::Warn, "tq_mac_hotkey_register failed: Accessibility not trusted");
    return kNotTrusted;
  }
  log_line(Level::Warn, "tq_mac_hotkey_register failed: CGEventTapCreate returned nil ({})",
           enum_name(started.error()));
  return kNoTap;
}

}  // namespace

int32_t tq_mac_hotkey_register(const char* shortcut, const char* trigger, const char* mode, bool prompt,
                               tq_mac_hotkey_callback callback) {
  if (!shortcut || !callback) return kBadArguments;
  return with_runtime(kNoTap, [&](BridgeRuntime& runtime) {
    const std::string text = borrowed_text(shortcut);
    const auto binding = parse_binding(text, borrowed_text(trigger, "hold_to_talk"), borrowed_text(mode, "dictate"));
    if (!binding) return kBadArguments;
    log_line(Level::Info, "tq_mac_hotkey_register shortcut={} target={} trigger={} prompt={:d} axTrusted={:d}", text,
             describe(binding->target), enum_name(binding->trigger), prompt,
             runtime.backend.permissions->is_accessibility_trusted(false));

    runtime.hotkey.replace(nullptr);
    const auto code =
        ask_main(*runtime.backend.main_loop, [=, &runtime] { return start_tap(runtime, *binding, prompt, callback); });
    return code.take_within(runtime.limits.main_thread_hop).value_or(kNoTap);
  });
}

void tq_mac_hotkey_unregister() {
  with_runtime([](BridgeRuntime& runtime) {
    run_on_main(*runtime.backend.main_loop, [&runtime] { runtime.hotkey.replace(nullptr); });
  });
}
