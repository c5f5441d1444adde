#include "shell/dictation_hotkey.hpp"

#include <format>

#include "shell/shortcuts.hpp"
#include "tq_base/environment.hpp"

namespace tq_desktop {
namespace {

using tq_platform::GrabFailure;
using tq_types::HotkeyConfig;

constexpr const char* kFallbackShortcuts[] = {"Option+Space", "Command+Shift+Space"};

struct HotkeyEventPayload {
  HotkeyEdge state{};
  std::string shortcut;
  tq_types::DictationMode mode{};
  tq_types::HotkeyTrigger trigger{};

  TQ_JSON_RECORD(HotkeyEventPayload, state, shortcut, mode, trigger)
};

}  // namespace

DictationHotkey::DictationHotkey(std::unique_ptr<HotkeyBinder> binder, LiveDictation& dictation, Frontend& frontend,
                                 const tq_base::Clock& clock)
    : frontend_(frontend),
      clock_(clock),
      program_path_(tq_base::environment_variable("QUELVO_LAUNCHER").value_or(tq_base::executable_path().string())),
      handler_(dictation),
      binder_(std::move(binder)) {}

Result<void, std::string> DictationHotkey::register_quick_activation_shortcut_with_prompt(const HotkeyConfig& config,
                                                                                          bool prompt) {
  TQ_CHECK(validate_shortcut(config.shortcut));
  const auto binder = binder_.lock();
  if (!*binder) return std::unexpected("Quelvo is quitting.");

  const auto bound = bind_or_fall_back(**binder, config, prompt);
  HotkeyRuntimeStatus status =
      bound ? *bound : HotkeyRuntimeStatus{.configured_shortcut = config.shortcut, .note = bound.error()};
  if (const auto caveat = (*binder)->caveat())
    status.note = status.note ? std::format("{} {}", *status.note, *caveat) : *caveat;
  if (auto assigned = (*binder)->assigned_trigger(); bound && !assigned.empty()) status.assigned_trigger = assigned;
  // The desktop's own binding runs our command, which drives the same edges.
  if ((*binder)->needs_desktop_binding()) status.desktop_binding_program = program_path_;
  status_.replace(status);
  frontend_.emit(event::kHotkeyRuntimeStatus, tq_base::to_json(status));
  TQ_CHECK(bound);
  return {};
}

Result<HotkeyRuntimeStatus, std::string> DictationHotkey::bind_or_fall_back(HotkeyBinder& binder,
                                                                            const HotkeyConfig& config, bool prompt) {
  const auto bind = [&](const std::string& shortcut) {
    HotkeyConfig active = config;
    active.shortcut = shortcut;
    return binder.bind(shortcut, prompt, std::bind_front(&DictationHotkey::on_edge, this, active));
  };
  const auto bound = bind(config.shortcut);
  if (bound) return HotkeyRuntimeStatus{config.shortcut, config.shortcut};

  std::string trouble = std::format("'{}' is not available ({})", config.shortcut, bound.error().reason);
  const auto declined = [&] {
    return std::unexpected(std::format("{}. The desktop chooses the keys, so no other shortcut is tried.", trouble));
  };
  // Another chord would only put the same question to the user again.
  if (bound.error().kind == GrabFailure::Kind::DesktopDeclined) return declined();
  for (const char* fallback : kFallbackShortcuts) {
    const auto tried = bind(fallback);
    if (tried)
      return HotkeyRuntimeStatus{config.shortcut, fallback, true,
                                 std::format("{}, so '{}' is used instead.", trouble, fallback)};
    if (tried.error().kind == GrabFailure::Kind::DesktopDeclined) {
      trouble += std::format(", nor is '{}' ({})", fallback, tried.error().reason);
      return declined();
    }
  }
  return std::unexpected(std::format("{}, and no fallback is. Choose another shortcut in Personalization.", trouble));
}

void DictationHotkey::on_edge(const HotkeyConfig& active, HotkeyEdge edge) {
  frontend_.emit(event::kHotkey,
                 tq_base::to_json(HotkeyEventPayload{edge, active.shortcut, active.mode, active.trigger}));
  edges_.post([this, edge, active, at = clock_.instant()] { handler_.handle(edge, active, at); });
}

void DictationHotkey::drive(HotkeyEdge edge, const HotkeyConfig& config, std::uint64_t sender_started) {
  const auto driven = driven_.lock();
  if (edge == HotkeyEdge::Released) {
    if (!driven->down) {
      driven->early_release = sender_started;
      return;
    }
    driven->down = false;
    return on_edge(config, edge);
  }
  if (driven->down) return;
  const auto early_release = std::exchange(driven->early_release, std::nullopt);
  on_edge(config, HotkeyEdge::Pressed);
  // Its release came first: the keys are already up.
  if (early_release && sender_started != 0 && sender_started <= *early_release)
    return on_edge(config, HotkeyEdge::Released);
  driven->down = true;
}

void DictationHotkey::toggle(tq_types::DictationMode mode) {
  edges_.post([this, mode] { handler_.toggle(mode); });
}

void DictationHotkey::on_binding_change(std::function<void()> handler) {
  if (const auto binder = binder_.lock(); *binder) (*binder)->on_binding_change(std::move(handler));
}

void DictationHotkey::shut_down() {
  binder_.replace(nullptr);
  edges_.finish();
}

}  // namespace tq_desktop
