import type { DictationRecord, LiveContextInspection, WorkspaceIndexSummary } from "@/api";
import { previewId } from "../simulations/digest";
import { FAST_MODEL, SPEECH_MODEL } from "./models";

const ALLOWED = { status: "allow", max_chars: 500 } as const;

function recordBasics(number: number, time: string) {
  return {
    id: previewId(`rec-${number}`),
    created_at: `2026-12-01T${time}Z`,
    guard_decision: ALLOWED,
    detected_language: "en",
    audio_asset_path: `audio/rec-${number}.enc.wav`,
    stt_provider_id: SPEECH_MODEL,
    llm_provider_id: FAST_MODEL,
  };
}

export function sampleHistory(): DictationRecord[] {
  return [
    {
      ...recordBasics(1, "22:14:08"),
      mode: "developer",
      app_bundle_id: "com.microsoft.VSCode",
      app_category: "code_ide",
      raw_transcript: "um open at security rs and uh add a test for evaluate context guard before merging",
      final_text: "Open @src/security.rs and add a test for evaluate_context_guard before merging today.",
      audio_duration_ms: 4800,
      total_latency_ms: 175,
      word_count: 11,
      fillers_removed: 2,
    },
    {
      ...recordBasics(2, "21:58:40"),
      mode: "dictate",
      app_bundle_id: "com.tinyspeck.slackmacgap",
      app_category: "work_chat",
      raw_transcript: "let's review the release notes together at three no wait four and ship the build afterwards",
      final_text: "Let's review the release notes together at four and ship the build afterwards",
      audio_duration_ms: 5200,
      total_latency_ms: 138,
      word_count: 13,
      fillers_removed: 0,
    },
    {
      ...recordBasics(3, "20:31:17"),
      mode: "whisper",
      app_bundle_id: "com.apple.mail",
      app_category: "email",
      raw_transcript: "thank you for the draft um I will send you my comments on the budget by friday morning",
      final_text: "Thank you for the draft. I will send you my comments on the budget by Friday morning.",
      audio_duration_ms: 6100,
      total_latency_ms: 164,
      word_count: 17,
      fillers_removed: 1,
    },
  ];
}

export function sampleInspection(): LiveContextInspection {
  return {
    timestamp: "2026-12-01T22:14:08Z",
    security_context: {
      bundle_id: "com.microsoft.VSCode",
      app_name: "Visual Studio Code",
      app_category: "code_ide",
      ax_role: "AXTextArea",
      ax_subrole: null,
      is_url_bar: false,
      window_title: "security.rs",
      browser_url: null,
      developer_mode_active: true,
      privacy_shield_active: false,
    },
    guard_decision: ALLOWED,
    sanitized_context_preview:
      'pub fn evaluate_context_guard(ctx: &SecurityContext) -> ContextGuardDecision {\n    let key = "[REDACTED_API_KEY]";',
    redactions_applied: [
      { kind: "api_key_or_token", start_char: 120, end_char: 144, replacement: "[REDACTED_API_KEY]" },
    ],
    resolved_dev_symbols: ["evaluate_context_guard", "SecurityContext", "ContextGuardDecision"],
  };
}

export function sampleWorkspace(): WorkspaceIndexSummary {
  return {
    workspace_root: "/home/you/projects/tarnwick",
    indexed_files: 68,
    indexed_symbols: 412,
    sample_files: ["@src/security.rs", "@src/pipeline.rs", "@ui/App.tsx", "@tools/release.py"],
    sample_symbols: ["evaluate_context_guard", "SecurityContext", "ContextGuardDecision", "scrub_text", "HubShell"],
    indexed_at: "2026-12-01T21:30:00Z",
  };
}
