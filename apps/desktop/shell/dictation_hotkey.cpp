#include "shell/dictation_hotkey.hpp"

#include <chrono>
#include <format>
#include <vector>

#include "shell/shortcuts.hpp"

namespace tq_desktop {
namespace {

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
    : frontend_(frontend), clock_(clock), handler_(dictation), binder_(std::move(binder)) {}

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

  const std::string trouble = std::format("'{}' is not available ({})", config.shortcut, bound.error());
  for (const char* fallback : kFallbackShortcuts) {
    if (bind(fallback))
      return HotkeyRuntimeStatus{config.shortcut, fallback, true,
                                 std::format("{}, so '{}' is used instead.", trouble, fallback)};
  }
  return std::unexpected(std::format("{}, and no fallback is. Choose another shortcut in Personalization.", trouble));
}

void DictationHotkey::on_edge(const HotkeyConfig& active, HotkeyEdge edge) {
  frontend_.emit(event::kHotkey,
                 tq_base::to_json(HotkeyEventPayload{edge, active.shortcut, active.mode, active.trigger}));
  edges_.post([this, edge, active, at = clock_.instant()] { handler_.handle(edge, active, at); });
}

void DictationHotkey::drive(HotkeyEdge edge, const HotkeyConfig& config) {
  // Longer than a loaded machine takes to start the two processes of one tap, shorter than any hand.
  constexpr auto kOvertakingWindow = std::chrono::milliseconds(200);
  const tq_base::Instant now = clock_.instant();
  const auto edges = [&]() -> std::vector<HotkeyEdge> {
    const auto key = driven_.lock();
    if (edge != HotkeyEdge::Pressed) {
      key->early_release = key->down ? std::nullopt : std::optional(now);
      key->down = false;
      return {edge};
    }
    if (key->down) return {};
    const auto overtaken = std::exchange(key->early_release, std::nullopt);
    if (overtaken && now - *overtaken < kOvertakingWindow) return {edge, HotkeyEdge::Released};
    key->down = true;
    return {edge};
  }();
  for (const HotkeyEdge each : edges) on_edge(config, each);
}

void DictationHotkey::toggle(tq_types::DictationMode mode) {
  edges_.post([this, mode] { handler_.toggle(mode); });
}

void DictationHotkey::shut_down() {
  binder_.replace(nullptr);
  edges_.finish();
}

}  // namespace tq_desktop
