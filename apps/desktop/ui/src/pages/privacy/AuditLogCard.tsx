import { Link2, ShieldCheck } from "lucide-react";
import { useState } from "react";
import { api, type AuditEvent, type AuditIntegrityReport } from "@/api";
import { Alert, Badge, Button, TitledCard, type Tone } from "@/components";
import { formatTimestamp } from "@/lib/format";
import { useBusy } from "@/lib/tasks";
import { errorMessageText } from "@/lib/text";

const COLUMNS = ["Seq", "Action", "Actor", "Summary", "Hash", "Time"];

function verdictOf({ valid, message, total_events, checked_at }: AuditIntegrityReport) {
  return { valid, text: `${message} (Checked ${total_events} events at ${formatTimestamp(checked_at)})` };
}

function actionTone(action: string): Tone {
  if (/blocked|denied/.test(action)) return "rose";
  return action.includes("confirmed") ? "emerald" : "neutral";
}

export function AuditLogCard({ events }: { events: AuditEvent[] }) {
  const [verdict, setVerdict] = useState<{ valid: boolean; text: string } | null>(null);
  const [verifying, whileVerifying] = useBusy();
  const verify = () =>
    whileVerifying(api.verifyAuditIntegrity).then(
      (report) => setVerdict(verdictOf(report)),
      (failure) => setVerdict({ valid: false, text: errorMessageText(failure) }),
    );
  return (
    <TitledCard
      icon={Link2}
      title="Tamper-Evident SHA-256 Hash-Chained Audit Log"
      subtitle="Every context evaluation, hard-block, Hollin Mode refusal, MCP approval, and keychain update is chained from GENESIS."
      right={
        <Button size="small" icon={ShieldCheck} busy={verifying} onClick={verify}>
          {verifying ? "Verifying..." : "Verify Chain"}
        </Button>
      }
    >
      {verdict && <Alert kind={verdict.valid ? "success" : "error"}>{verdict.text}</Alert>}
      <div
        role="region"
        aria-label="Context audit log"
        tabIndex={0}
        className="max-h-96 overflow-auto rounded-xl border border-line"
      >
        <table className="w-full text-left text-xs">
          <thead className="sticky top-0 z-1 bg-inset @max-2xl:hidden">
            <tr>
              {COLUMNS.map((column) => (
                <th key={column} scope="col" className="eyebrow p-2.5">
                  {column}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {events.toReversed().map((event) => (
              <AuditRow key={event.id} event={event} />
            ))}
          </tbody>
        </table>
      </div>
    </TitledCard>
  );
}

/** In a narrow card the cells wrap, with the summary on a line of its own. */
function AuditRow({ event }: { event: AuditEvent }) {
  return (
    <tr className="flex-wrap items-center border-t border-line *:px-2.5 *:py-2 first:border-0 @max-2xl:flex @max-2xl:py-1.5 @max-2xl:*:py-1">
      <td className="text-muted tabular-nums">#{event.sequence}</td>
      <td className="whitespace-nowrap">
        <Badge tone={actionTone(event.action)}>
          {event.action === "air_gap_blocked_outbound" ? "hollin_mode_blocked_outbound" : event.action}
        </Badge>
      </td>
      <td>{event.actor}</td>
      <td className="w-full min-w-48 text-muted wrap-anywhere">{event.metadata_summary}</td>
      <td
        className="font-mono whitespace-nowrap text-muted"
        title={`prev=${event.prev_hash}\nhash=${event.event_hash}`}
      >
        {event.event_hash.slice(0, 12)}…
      </td>
      <td className="min-w-22 text-muted">{formatTimestamp(event.timestamp)}</td>
    </tr>
  );
}
