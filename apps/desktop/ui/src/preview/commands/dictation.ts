import type * as T from "@/api";
import { matchesQuery } from "@/lib/text";
import { appendPreviewAudit } from "../simulations/audit";
import { previewId } from "../simulations/digest";
import { evaluatePreviewGuard, scrubPreviewText } from "../simulations/guard";
import { countWords, runPreviewPipeline, withEndPunctuation } from "../simulations/pipeline";
import { changeState, loadPreviewState, type PreviewState } from "../state";

const DAY_MS = 86_400_000;
const MICROPHONE = "Preview Microphone";

function inspect(
  input: T.RunDictationInput,
  policy: T.PrivacyPolicyConfig,
  symbols: string[],
): T.LiveContextInspection {
  const guard = evaluatePreviewGuard(input, policy.custom_blocked_bundles);
  const context =
    guard.status === "allow"
      ? scrubPreviewText(input.surrounding_context ?? "", policy.scrub_emails_in_context)
      : { sanitized: "[HARD_BLOCKED — Zero context read]", redactions: [] };
  return {
    timestamp: new Date().toISOString(),
    security_context: {
      bundle_id: input.app_bundle_id ?? "com.microsoft.VSCode",
      app_name: input.app_name ?? "Visual Studio Code",
      app_category: input.app_category ?? "code_ide",
      ax_role: input.ax_role ?? "AXTextArea",
      ax_subrole: null,
      is_url_bar: input.is_url_bar ?? false,
      window_title: input.window_title ?? "Active Document",
      browser_url: input.browser_url ?? null,
      developer_mode_active: input.mode === "developer",
      privacy_shield_active: false,
    },
    guard_decision: guard,
    sanitized_context_preview: context.sanitized,
    redactions_applied: context.redactions,
    resolved_dev_symbols: symbols,
  };
}

function dictate(input: T.RunDictationInput, state: PreviewState): T.RunDictationResult {
  const policy = state.privacy_policy;
  const cleanUp = runPreviewPipeline(input, state);
  const inspection = inspect(input, policy, cleanUp.devResolved);
  const allowed = inspection.guard_decision.status === "allow";
  const persisted = allowed && policy.retention_policy !== "ephemeral";
  const fast = cleanUp.tier === "fast";
  const words = countWords(cleanUp.cleaned);
  const record: T.DictationRecord = {
    id: previewId(`dict-${Date.now()}-${input.raw_transcript}`),
    created_at: inspection.timestamp,
    mode: input.mode,
    app_bundle_id: inspection.security_context.bundle_id,
    app_category: inspection.security_context.app_category,
    guard_decision: inspection.guard_decision,
    raw_transcript: allowed ? input.raw_transcript : "[SUPPRESSED]",
    final_text: cleanUp.cleaned,
    detected_language: (input.language ?? state.language).input_languages[0] ?? "en",
    audio_duration_ms: Math.max(1200, words * 410),
    total_latency_ms: fast ? 132 : 248,
    word_count: words,
    fillers_removed: cleanUp.fillersRemoved,
    audio_asset_path: persisted && policy.store_raw_audio_for_reprocess ? `audio/${Date.now()}.enc.wav` : null,
    stt_provider_id: state.active_stt_model_id,
    llm_provider_id: fast ? state.active_fast_llm_model_id : state.active_deep_llm_model_id,
  };

  state.last_inspection = inspection;
  if (persisted) state.history.unshift(record);
  const summary = `guard=${inspection.guard_decision.status} mode=${input.mode} persisted=${persisted}`;
  appendPreviewAudit(state, allowed ? "context_evaluated" : "context_hard_blocked", record.app_bundle_id, summary);
  return {
    record,
    inspection,
    tier_used: cleanUp.tier,
    self_corrections_applied: cleanUp.selfCorrections,
    dictionary_replacements: cleanUp.dictReplacements,
    dev_references_resolved: cleanUp.devResolved,
    persisted,
  };
}

function reprocess(input: T.ReprocessDictationInput, state: PreviewState): T.DictationRecord {
  const { record_id, language, stt_model_id } = input;
  const record = state.history.find(({ id }) => id === record_id);
  if (!record) throw new Error(`Dictation record ${record_id} not found`);
  const profile = state.tone_profiles.find(({ id }) => id === input.tone_profile_id);
  const request: T.RunDictationInput = {
    mode: record.mode,
    raw_transcript: record.raw_transcript,
    app_category: profile?.app_category ?? record.app_category,
    language: {
      input_languages: [language],
      allow_code_switching: true,
      translate_to: language === "en" ? null : language,
    },
  };
  const { cleaned } = runPreviewPipeline(request, state);
  record.final_text = profile?.formality === "formal" ? withEndPunctuation(cleaned) : cleaned;
  record.detected_language = language;
  record.stt_provider_id = stt_model_id;
  record.total_latency_ms = 194;
  appendPreviewAudit(state, "provider_invoked", stt_model_id, `reprocessed record=${record_id} lang=${language}`);
  return record;
}

function removeRecords(state: PreviewState, doomed: (record: T.DictationRecord) => boolean): number {
  const before = state.history.length;
  state.history = state.history.filter((record) => !doomed(record));
  return before - state.history.length;
}

function purge(state: PreviewState): number {
  const policy = state.privacy_policy.retention_policy;
  const maxAgeMs = { ephemeral: -Infinity, twenty_four_hours: DAY_MS, forever: Infinity }[policy];
  const purged = removeRecords(state, (record) => Date.now() - Date.parse(record.created_at) > maxAgeMs);
  appendPreviewAudit(state, "retention_purge_executed", "retention_sweeper", `policy=${policy} purged=${purged}`);
  return purged;
}

export const dictationCommands = {
  runDictationPipeline: (input: T.RunDictationInput) => changeState((state) => dictate(input, state)),
  reprocessDictation: (input: T.ReprocessDictationInput) => changeState((state) => reprocess(input, state)),
  deleteHistoryItem: (id: string) => changeState((state) => removeRecords(state, (record) => record.id === id) > 0),
  purgeExpiredHistory: () => changeState(purge),
  listHistory: (query: string | null) =>
    loadPreviewState().history.filter((record) =>
      matchesQuery(query, [record.final_text, record.raw_transcript, record.app_bundle_id]),
    ),
  requestMacPermissions: () => ({
    accessibility_trusted: true,
    microphone_status: "granted",
    speech_status: "authorized",
  }),
  getMicStatus: () => ({ muted: false, permission_status: "granted", device_name: MICROPHONE }),
  startLiveDictation: (mode: T.DictationMode | null) => ({
    active: true,
    mode: mode ?? "dictate",
    whisper_mode: mode === "whisper",
    device_name: MICROPHONE,
    mic_muted: false,
  }),

  stopLiveDictation(): T.StopLiveDictationResult {
    const raw_transcript = "um quick preview voice dictation actually live voice dictation works";
    const dictation = changeState((state) => dictate({ mode: "dictate", raw_transcript }, state));
    return {
      dictation,
      pasted: false,
      paste_error: null,
      cut_short: null,
      audio_duration_ms: 1400,
      device_name: MICROPHONE,
    };
  },
};
