import { Check, CircleCheck, ShieldQuestion } from "lucide-react";
import { Badge, Button, CodeBox, EmptyState, TitledCard } from "@/components";
import { formatTimestamp } from "@/lib/format";
import { prettyJson } from "@/lib/text";
import type { McpHub } from "./useMcpHub";

export function ApprovalQueueCard({ hub: { approvals, busy, resolveApproval } }: { hub: McpHub }) {
  return (
    <TitledCard
      icon={ShieldQuestion}
      title={`Pending Side-Effect Approval Queue (${approvals.length})`}
      subtitle="Unknown tools require approval too. Server-provided descriptions and read-only hints do not grant permission."
      right={
        approvals.length > 0 ? (
          <Badge tone="amber">Waiting for your decision</Badge>
        ) : (
          <Badge tone="emerald">Queue Clear</Badge>
        )
      }
    >
      {approvals.length === 0 && (
        <EmptyState icon={CircleCheck}>No pending external MCP tool executions awaiting human confirmation.</EmptyState>
      )}
      {approvals.map(({ request_id, server, tool, created_at, arguments: args }) => (
        <section
          key={request_id}
          aria-label={`Approval for ${server} ${tool}`}
          className="tile flex flex-col gap-2.5 border-amber-500/40"
        >
          <div className="flex flex-wrap items-baseline justify-between gap-x-3">
            <h4 className="min-w-0 font-medium">
              {server} / {tool}
            </h4>
            <span className="hint">Requested {formatTimestamp(created_at)}</span>
          </div>
          <CodeBox label={`Arguments for ${server} ${tool}`}>{prettyJson(args)}</CodeBox>
          <div className="flex justify-end gap-2">
            <Button aria-disabled={busy} onClick={() => resolveApproval(request_id, false)}>
              Deny
            </Button>
            <Button
              variant="primary"
              icon={Check}
              aria-disabled={busy}
              onClick={() => resolveApproval(request_id, true)}
            >
              Approve & Execute
            </Button>
          </div>
        </section>
      ))}
    </TitledCard>
  );
}
