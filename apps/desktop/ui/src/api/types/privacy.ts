export type AppCategory =
  | "work_chat"
  | "email"
  | "code_ide"
  | "terminal"
  | "docs_notes"
  | "browser"
  | "social"
  | "meeting"
  | "password_manager"
  | "banking_finance"
  | "unknown";

export type RetentionPolicy = "ephemeral" | "twenty_four_hours" | "forever";

export interface PrivacyPolicyConfig {
  /** Hollin Mode. */
  air_gapped_local_only: boolean;
  retention_policy: RetentionPolicy;
  store_raw_audio_for_reprocess: boolean;
  custom_blocked_bundles: string[];
  scrub_emails_in_context: boolean;
}

export type ContextGuardDecision = { status: "allow"; max_chars: number } | { status: "hard_blocked"; reason: string };

export interface SecurityContext {
  bundle_id: string;
  app_name: string;
  app_category: AppCategory;
  ax_role: string | null;
  ax_subrole: string | null;
  is_url_bar: boolean;
  window_title: string | null;
  browser_url: string | null;
  developer_mode_active: boolean;
  privacy_shield_active: boolean;
}

export interface PiiRedaction {
  kind: string;
  start_char: number;
  end_char: number;
  replacement: string;
}

export interface LiveContextInspection {
  timestamp: string;
  security_context: SecurityContext;
  guard_decision: ContextGuardDecision;
  sanitized_context_preview: string;
  redactions_applied: PiiRedaction[];
  resolved_dev_symbols: string[];
}

export interface AuditEvent {
  id: string;
  sequence: number;
  timestamp: string;
  action: string;
  actor: string;
  metadata_summary: string;
  prev_hash: string;
  event_hash: string;
}

export interface AuditIntegrityReport {
  valid: boolean;
  total_events: number;
  checked_at: string;
  failure_sequence: number | null;
  message: string;
}
