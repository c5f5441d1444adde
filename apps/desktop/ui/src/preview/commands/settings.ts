import type * as T from "@/api";
import { sampleWorkspace } from "../samples/dictation";
import { previewAnalytics } from "../simulations/analytics";
import { appendPreviewAudit, verifyPreviewAudit } from "../simulations/audit";
import { changeState, loadPreviewState, type PreviewState, storeField } from "../state";
import { catalogEntry } from "./models";

function dashboard(state: PreviewState): T.DashboardSnapshot {
  return {
    app_version: "0.1.1",
    privacy_policy: state.privacy_policy,
    active_stt_label: catalogEntry(state.active_stt_model_id)?.display_name ?? state.active_stt_model_id,
    active_fast_llm_label: catalogEntry(state.active_fast_llm_model_id)?.display_name ?? state.fast_llm_provider_id,
    active_deep_llm_label: catalogEntry(state.active_deep_llm_model_id)?.display_name ?? state.deep_llm_provider_id,
    analytics: previewAnalytics(state),
    last_inspection: state.last_inspection,
    hotkey: state.hotkey,
    audio_capture: state.audio_capture,
    language: state.language,
    launch_at_login: state.launch_at_login,
    start_in_tray: state.start_in_tray,
    pending_mcp_approvals_count: state.pending_mcp_approvals.length,
    workspace_index: state.workspace_index,
  };
}

function applyPolicy(state: PreviewState, policy: T.PrivacyPolicyConfig) {
  const hollinMode = policy.air_gapped_local_only;
  if (hollinMode !== state.privacy_policy.air_gapped_local_only) {
    appendPreviewAudit(state, "air_gap_blocked_outbound", "privacy_policy", `hollin_mode=${hollinMode}`);
  }
  if (policy.retention_policy === "ephemeral") state.history = [];
  for (const server of state.mcp_servers) {
    if (server.config.transport.kind === "http") server.blocked_by_air_gap = hollinMode;
  }
  return (state.privacy_policy = policy);
}

export const settingsCommands = {
  getDashboardSnapshot: () => dashboard(loadPreviewState()),
  getAnalyticsSnapshot: () => previewAnalytics(loadPreviewState()),
  getPrivacyPolicy: () => loadPreviewState().privacy_policy,
  updatePrivacyPolicy: (policy: T.PrivacyPolicyConfig) => changeState((state) => applyPolicy(state, policy)),
  getLastContextInspection: () => loadPreviewState().last_inspection,
  listAuditEvents: () => loadPreviewState().audit_events,
  verifyAuditIntegrity: () => verifyPreviewAudit(loadPreviewState().audit_events),
  updateAudioCaptureConfig: (config: T.AudioCaptureConfig) => storeField("audio_capture", config),
  updateHotkeyConfig: (config: T.HotkeyConfig) => storeField("hotkey", config),
  getLaunchAtLogin: () => loadPreviewState().launch_at_login,
  setLaunchAtLogin: (enabled: boolean) => storeField("launch_at_login", enabled),
  getStartInTray: () => loadPreviewState().start_in_tray,
  setStartInTray: (enabled: boolean) => storeField("start_in_tray", enabled),

  getHotkeyRuntimeStatus(): T.HotkeyRuntimeStatus {
    const { shortcut } = loadPreviewState().hotkey;
    return { configured_shortcut: shortcut, active_shortcut: shortcut, using_fallback: false, note: null };
  },

  indexWorkspaceRepo(root: string): T.WorkspaceIndexSummary {
    const sample = sampleWorkspace();
    const summary = {
      ...sample,
      workspace_root: root.trim() || sample.workspace_root,
      indexed_files: 74,
      indexed_symbols: 448,
      indexed_at: new Date().toISOString(),
    };
    storeField("workspace_index", summary);
    return summary;
  },
};
