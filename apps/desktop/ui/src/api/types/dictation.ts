import type { AppCategory, ContextGuardDecision, LiveContextInspection } from "./privacy";

export type DictationMode = "dictate" | "whisper" | "command" | "scribe" | "developer";

export interface LanguageConfig {
  input_languages: string[];
  allow_code_switching: boolean;
  translate_to: string | null;
}

export interface DictationRecord {
  id: string;
  created_at: string;
  mode: DictationMode;
  app_bundle_id: string;
  app_category: AppCategory;
  guard_decision: ContextGuardDecision;
  raw_transcript: string;
  final_text: string;
  detected_language: string | null;
  audio_duration_ms: number;
  total_latency_ms: number;
  word_count: number;
  fillers_removed: number;
  audio_asset_path: string | null;
  stt_provider_id: string;
  llm_provider_id: string;
}

export interface RunDictationInput {
  mode: DictationMode;
  raw_transcript: string;
  app_bundle_id?: string;
  app_name?: string;
  app_category?: AppCategory;
  ax_role?: string;
  is_url_bar?: boolean;
  window_title?: string;
  browser_url?: string | null;
  surrounding_context?: string;
  selected_text?: string | null;
  workspace_root?: string | null;
  language?: LanguageConfig;
  whisper_mode?: boolean;
}

export interface RunDictationResult {
  record: DictationRecord;
  inspection: LiveContextInspection;
  tier_used: "deterministic" | "fast" | "deep";
  self_corrections_applied: number;
  dictionary_replacements: number;
  dev_references_resolved: string[];
  persisted: boolean;
}

export interface ReprocessDictationInput {
  record_id: string;
  stt_model_id: string;
  language: string;
  tone_profile_id: string | null;
}

export interface OsPermissionsSnapshot {
  accessibility_trusted: boolean;
  microphone_status: string;
  speech_status: string;
}

export interface MicStatusSnapshot {
  muted: boolean;
  permission_status: string;
  device_name: string;
}

export interface LiveDictationStatus {
  active: boolean;
  mode: DictationMode;
  whisper_mode: boolean;
  device_name: string;
  mic_muted: boolean;
}

export interface StopLiveDictationResult {
  dictation: RunDictationResult;
  pasted: boolean;
  paste_error: string | null;
  /** Why the take ended early; the text holds what was heard before. */
  cut_short: string | null;
  audio_duration_ms: number;
  device_name: string;
}

export interface DictationStateEvent {
  status: "recording" | "processing" | "error" | "idle";
  mode: DictationMode;
  message: string | null;
}

export interface DictationMeterEvent {
  waveform_levels: number[];
  mic_muted: boolean;
  silent_zero_trapped: boolean;
  microphone_lost: boolean;
}

export interface HotkeyEventPayload {
  state: "pressed" | "released" | "cancelled";
  mode: DictationMode;
}

export interface HudState {
  visible: boolean;
  mode: DictationMode;
  is_recording: boolean;
  is_processing: boolean;
  waveform_levels: number[];
  streaming_preview: string;
  active_provider_label: string;
  privacy_shield_active: boolean;
}
