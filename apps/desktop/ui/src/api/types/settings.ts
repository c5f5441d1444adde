import type { DictationMode, LanguageConfig } from "./dictation";
import type { AppCategory, LiveContextInspection, PrivacyPolicyConfig } from "./privacy";

export type HotkeyTrigger = "hold_to_talk" | "toggle_to_talk" | "double_tap_latch";

export interface HotkeyConfig {
  shortcut: string;
  trigger: HotkeyTrigger;
  mode: DictationMode;
  debounce_ms: number;
}

export interface HotkeyRuntimeStatus {
  configured_shortcut: string;
  active_shortcut: string | null;
  using_fallback: boolean;
  note: string | null;
  /** What the desktop says the keys are, where it binds them itself. */
  assigned_trigger?: string | null;
  /** Where the desktop lets no application bind keys: the program that its own bindings must run. */
  desktop_binding_program?: string | null;
}

export interface WhisperModeConfig {
  enabled: boolean;
  agc_target_gain_db: number;
  enable_spectral_denoise: boolean;
  vad_threshold: number;
}

export interface AudioCaptureConfig {
  input_device_name: string | null;
  duck_system_audio: boolean;
  ducking_level: number;
  whisper_mode: WhisperModeConfig;
}

export interface WorkspaceIndexSummary {
  workspace_root: string;
  indexed_files: number;
  indexed_symbols: number;
  sample_files: string[];
  sample_symbols: string[];
  indexed_at: string;
}

export interface DailyUsage {
  date: string;
  dictation_count: number;
  total_words: number;
  total_audio_ms: number;
  fillers_removed: number;
  average_wpm: number;
}

export interface AnalyticsSnapshot {
  total_dictations: number;
  total_words: number;
  average_wpm: number;
  time_saved_seconds: number;
  current_streak_days: number;
  longest_streak_days: number;
  fillers_eliminated: number;
  words_by_category: [AppCategory, number][];
  recent_days: DailyUsage[];
}

export interface DashboardSnapshot {
  app_version: string;
  privacy_policy: PrivacyPolicyConfig;
  active_stt_label: string;
  active_fast_llm_label: string;
  active_deep_llm_label: string;
  analytics: AnalyticsSnapshot;
  last_inspection: LiveContextInspection;
  hotkey: HotkeyConfig;
  audio_capture: AudioCaptureConfig;
  language: LanguageConfig;
  launch_at_login: boolean;
  start_in_tray: boolean;
  pending_mcp_approvals_count: number;
  workspace_index: WorkspaceIndexSummary | null;
}
