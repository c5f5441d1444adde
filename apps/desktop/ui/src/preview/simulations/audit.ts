import type { AuditEvent, AuditIntegrityReport } from "@/api";
import { previewDigest, previewId } from "./digest";

function eventHash(event: Omit<AuditEvent, "event_hash">): string {
  const { id, sequence, timestamp, action, actor, metadata_summary, prev_hash } = event;
  return previewDigest([id, sequence, timestamp, action, actor, metadata_summary, prev_hash].join("|"));
}

function chain(events: AuditEvent[], entry: Omit<AuditEvent, "sequence" | "prev_hash" | "event_hash">) {
  const linked = { ...entry, sequence: events.length, prev_hash: events.at(-1)?.event_hash ?? "GENESIS" };
  events.push({ ...linked, event_hash: eventHash(linked) });
}

const SEEDS = [
  ["21:40:12", "context_evaluated", "com.microsoft.VSCode", "guard=allow max_chars=500 pii_redactions=1 dev_symbols=2"],
  ["21:54:03", "context_hard_blocked", "com.1password.1password", "reason=password_manager_app zero_screenshot=true"],
  [
    "22:10:45",
    "provider_invoked",
    "qwen2.5-3b-instruct-q4_k_m",
    "tier=fast mode=dictate latency_ms=142 hollin_mode=false",
  ],
  ["22:22:18", "mcp_tool_requested", "github-mcp", "tool=create_issue policy=side_effecting gate=approval_required"],
] as const;

export function seedPreviewAuditEvents(): AuditEvent[] {
  const events: AuditEvent[] = [];
  SEEDS.forEach(([time, action, actor, metadata_summary], index) =>
    chain(events, {
      id: previewId(`audit-${index}`),
      timestamp: `2026-12-01T${time}Z`,
      action,
      actor,
      metadata_summary,
    }),
  );
  return events;
}

export function appendPreviewAudit(
  state: { audit_events: AuditEvent[] },
  action: string,
  actor: string,
  summary: string,
) {
  const timestamp = new Date().toISOString();
  const id = previewId(`audit-${state.audit_events.length}-${timestamp}-${actor}`);
  chain(state.audit_events, { id, timestamp, action, actor, metadata_summary: summary });
}

export function verifyPreviewAudit(events: AuditEvent[]): AuditIntegrityReport {
  const report = (failure_sequence: number | null, message: string) => ({
    valid: failure_sequence === null,
    total_events: events.length,
    checked_at: new Date().toISOString(),
    failure_sequence,
    message,
  });
  let expected = "GENESIS";
  for (const [index, event] of events.entries()) {
    if (event.sequence !== index || event.prev_hash !== expected) {
      return report(index, `Chain link mismatch at sequence #${index}`);
    }
    if (eventHash(event) !== event.event_hash) return report(index, `SHA-256 digest mismatch at sequence #${index}`);
    expected = event.event_hash;
  }
  return report(null, `All ${events.length} hash-chained audit events verified cleanly.`);
}
