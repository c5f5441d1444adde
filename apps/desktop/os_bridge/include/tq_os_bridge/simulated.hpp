#pragma once

#include "tq_base/guarded.hpp"
#include "tq_os_bridge/desktop_os_bridge.hpp"
#include "tq_os_bridge/hud_render_state.hpp"
#include "tq_types/identity.hpp"

namespace tq_os_bridge {

struct SimulatedBridgeState {
  tq_types::SecurityContext focused_context{.bundle_id = std::string(tq_types::kBundleIdentifier),
                                            .app_name = "Quelvo",
                                            .app_category = tq_types::AppCategory::DocsNotes,
                                            .ax_role = "AXTextArea",
                                            .window_title = "Quelvo Scratchpad"};
  /// Every pasted and every copied text, oldest first.
  std::vector<std::string> clipboard_history;
  /// The text that the user copied last, as the clipboard holds it.
  std::optional<std::string> clipboard_text;
  std::vector<NativeHudRenderState> hud_history;
  OsPermissionsSnapshot permissions;
  std::optional<std::string> focused_text;
  std::optional<std::string> text_before_caret;
  std::optional<std::string> selected_text;
  bool ducking_active = false;
};

/// Touches nothing: it describes a pretend application and records what it is asked to do. Copies share the state.
class SimulatedOsBridge : public DesktopOsBridge {
 public:
  SimulatedBridgeState snapshot() const { return state_->copy(); }
  /// Lets a test set the scene: `bridge.edit()->selected_text = "hello";`.
  auto edit() { return state_->lock(); }

  TqResult<tq_types::SecurityContext> inspect_security_context() override;
  TqResult<std::optional<std::string>> read_focused_context(std::size_t max_chars) override;
  TqResult<std::optional<std::string>> read_selected_text() override;
  TqResult<std::optional<std::string>> read_text_before_caret(std::size_t max_chars) override;
  TqResult<tq_types::Insertion> paste_text(std::string_view text) override;
  TqResult<void> update_hud(const tq_types::LiveContextInspection* inspection, std::string_view preview) override;
  TqResult<void> set_audio_ducking(bool ducked) override;
  TqResult<OsPermissionsSnapshot> check_permissions(bool prompt) override;
  TqResult<OsPermissionsSnapshot> request_stt_permissions() override;
  bool is_mic_muted() override { return false; }
  bool unmute_mic() override { return true; }
  bool copy_to_clipboard(std::string_view text) override;
  std::optional<std::string> read_clipboard_text() override { return state_->lock()->clipboard_text; }
  TqResult<void> push_hud_state(const tq_types::HudState& state) override;
  TqResult<std::string> transcribe_pcm16k(std::span<const float> samples, std::string_view locale,
                                          bool require_on_device) override;
  SimulatedOsBridge* as_simulated() override { return this; }

 private:
  using State = tq_base::Guarded<SimulatedBridgeState>;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace tq_os_bridge
