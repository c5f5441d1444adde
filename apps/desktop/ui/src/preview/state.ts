import type * as T from "@/api";
import { sampleHistory, sampleInspection, sampleWorkspace } from "./samples/dictation";
import { disconnectedServer, sampleMcp } from "./samples/mcp";
import { type SampleModels, sampleModels } from "./samples/models";
import { samplePersonalization } from "./samples/personalization";
import { seedPreviewAuditEvents } from "./simulations/audit";

export const PREVIEW_STORAGE_KEY = "tarnwick.preview.v1";

export interface PreviewState extends SampleModels {
  privacy_policy: T.PrivacyPolicyConfig;
  hotkey: T.HotkeyConfig;
  audio_capture: T.AudioCaptureConfig;
  language: T.LanguageConfig;
  launch_at_login: boolean;
  start_in_tray: boolean;
  history: T.DictationRecord[];
  dictionary: T.DictionaryEntry[];
  snippets: T.Snippet[];
  tone_profiles: T.ToneProfileDto[];
  writing_styles: T.WritingStyleProfile[];
  notetaker_sessions: T.NotetakerSession[];
  mcp_servers: T.McpServerStatus[];
  pending_mcp_approvals: T.PendingToolApproval[];
  audit_events: T.AuditEvent[];
  last_inspection: T.LiveContextInspection;
  workspace_index: T.WorkspaceIndexSummary | null;
}

export function createPreviewState(): PreviewState {
  return {
    privacy_policy: {
      air_gapped_local_only: false,
      retention_policy: "twenty_four_hours",
      store_raw_audio_for_reprocess: true,
      custom_blocked_bundles: ["com.intuit.turbotax"],
      scrub_emails_in_context: true,
    },
    hotkey: { shortcut: "Fn", trigger: "hold_to_talk", mode: "dictate", debounce_ms: 80 },
    audio_capture: {
      input_device_name: "MacBook Pro Microphone",
      duck_system_audio: true,
      ducking_level: 0.15,
      whisper_mode: { enabled: false, agc_target_gain_db: 24, enable_spectral_denoise: true, vad_threshold: 0.22 },
    },
    language: { input_languages: ["en"], allow_code_switching: true, translate_to: null },
    launch_at_login: false,
    start_in_tray: false,
    ...sampleModels(),
    history: sampleHistory(),
    ...samplePersonalization(),
    notetaker_sessions: [],
    ...sampleMcp(),
    audit_events: seedPreviewAuditEvents(),
    last_inspection: sampleInspection(),
    workspace_index: sampleWorkspace(),
  };
}

/** The stored state; the samples when there is none or it is damaged. */
export function loadPreviewState(): PreviewState {
  try {
    const stored = JSON.parse(localStorage.getItem(PREVIEW_STORAGE_KEY) ?? "null") as PreviewState | null;
    if (!stored?.privacy_policy || !stored.history) return createPreviewState();
    return {
      ...stored,
      mcp_servers: stored.mcp_servers.map((server) => disconnectedServer(server.config, server.blocked_by_air_gap)),
      pending_mcp_approvals: stored.pending_mcp_approvals.map((approval) => ({
        ...approval,
        server_generation: approval.server_generation ?? 0,
      })),
    };
  } catch {
    return createPreviewState();
  }
}

function savePreviewState(state: PreviewState) {
  try {
    localStorage.setItem(PREVIEW_STORAGE_KEY, JSON.stringify(state));
  } catch {
    // With storage full or forbidden the preview still runs; it only forgets.
  }
}

/** Loads, changes and saves in one step. Nothing is saved when `change` throws. */
export function changeState<Result>(change: (state: PreviewState) => Result): Result {
  const state = loadPreviewState();
  const result = change(state);
  savePreviewState(state);
  return result;
}

export function storeField<Key extends keyof PreviewState>(key: Key, value: PreviewState[Key]): PreviewState[Key] {
  return changeState((state) => (state[key] = value));
}
