import { expect, test } from "vitest";
import type { RunDictationInput } from "@/api";
import { formatClock, formatDurationShort } from "@/lib/format";
import { previewBackend as preview } from "@/preview/backend";
import { scrubPreviewText } from "@/preview/simulations/guard";
import { changeState, PREVIEW_STORAGE_KEY } from "@/preview/state";

const dictate = (raw_transcript: string, input: Partial<RunDictationInput> = {}) =>
  preview.runDictationPipeline({ mode: "dictate", raw_transcript, ...input });

test.each<[string, Partial<RunDictationInput>, string, string]>([
  ["ummm, meet at three actually make it at four", { app_category: "email" }, "Meet at four.", "fast"],
  ["try, you know, sequel cipher.", { app_category: "work_chat" }, "Try, SQLCipher", "fast"],
  ["open at security rs", { mode: "developer" }, "Open @src/security.rs.", "deep"],
  ["plan it, and then ship it.", { mode: "scribe" }, "## Structured Notes\n- Plan it\n- ship it", "deep"],
  ["shorten", { mode: "command", selected_text: " text " }, '[Command applied: "Shorten"]\ntext', "deep"],
  [
    "Review Selection Note",
    { selected_text: "{{date}}" },
    expect.stringContaining("```\n{{date}}\n```"),
    "deterministic",
  ],
])("%s is cleaned up", (spoken, input, text, tier) => {
  expect(dictate(spoken, input)).toMatchObject({ record: { final_text: text }, tier_used: tier });
});

test.each<[Partial<RunDictationInput>, string]>([
  [{ ax_role: "AXSecureTextField" }, "secure_text_field"],
  [{ app_bundle_id: "org.KeePassXC.KeePassXC" }, "password_manager_app"],
  [{ app_bundle_id: "com.intuit.TurboTax" }, "custom_blocked_app"],
  [{ window_title: "Add a PASSKEY" }, "banking_or_auth_context"],
])("%j is blocked and leaves no record", (input, reason) => {
  expect(dictate("secret", input)).toMatchObject({
    record: { raw_transcript: "[SUPPRESSED]", guard_decision: { reason } },
    persisted: false,
  });
  expect(preview.listHistory(null)).toHaveLength(3);
});

test("the scrubber keeps e-mail addresses unless asked", () => {
  const text = "123-45-6789, 4111 1111 1111 1111, bearer abcdefghijklm, a@b.io";
  expect(scrubPreviewText(text, false).sanitized).toBe(
    "[REDACTED_SSN], [REDACTED_CARD], Bearer [REDACTED_TOKEN], a@b.io",
  );
  expect(scrubPreviewText(text, true).redactions).toHaveLength(4);
});

test.each([
  ["metadata_summary", "SHA-256 digest mismatch at sequence #2"],
  ["prev_hash", "Chain link mismatch at sequence #2"],
] as const)("an edited %s breaks the audit chain", (field, message) => {
  dictate("hello");
  expect(preview.verifyAuditIntegrity()).toMatchObject({ valid: true, total_events: 5 });
  changeState((state) => (state.audit_events[2]![field] = "edited"));
  expect(preview.verifyAuditIntegrity()).toMatchObject({ valid: false, failure_sequence: 2, message });
});

test.each(["{", "7", '{"history":[]}'])("the stored value %s gives way to the samples", (stored) => {
  localStorage.setItem(PREVIEW_STORAGE_KEY, stored);
  expect(preview.getDashboardSnapshot().pending_mcp_approvals_count).toBe(2);
});

test("a key is needed only for a new connection, and is never kept", () => {
  const input = { kind: "groq", account: "work", api_key: "", endpoint: "", model_name: "" } as const;
  expect(() => preview.saveByokKey(input)).toThrow("API key must not be empty for a new connection");
  preview.saveByokKey({ ...input, api_key: "top-secret" });
  expect(preview.saveByokKey(input).filter((key) => key.kind === "groq")).toMatchObject([{ configured: true }]);
  expect(localStorage.getItem(PREVIEW_STORAGE_KEY)).not.toContain("top-secret");
});

test("durations round down and minutes do not wrap", () => {
  expect([formatClock(3_725_000), formatDurationShort(59_999), formatDurationShort(61_000)]).toEqual([
    "62:05",
    "59s",
    "1m 01s",
  ]);
});
