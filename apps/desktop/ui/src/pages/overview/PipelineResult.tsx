import { Workflow } from "lucide-react";
import type { RunDictationResult } from "@/api";
import { Badge, EmptyState, Facts } from "@/components";

export function PipelineResult({ result }: { result: RunDictationResult | null }) {
  if (!result) {
    return (
      <EmptyState icon={Workflow}>
        Run a transcript to inspect deterministic cleanup, tier routing, and ContextGuard decisions.
      </EmptyState>
    );
  }
  const guard = result.inspection.guard_decision;
  return (
    <>
      <div className="flex flex-wrap gap-2">
        {guard.status === "allow" ? (
          <Badge tone="emerald">Guard: Allow (≤500 chars)</Badge>
        ) : (
          <Badge tone="rose">Hard Blocked: {guard.reason}</Badge>
        )}
        <Badge tone="violet">{result.tier_used} tier</Badge>
      </div>
      <p className="text-base whitespace-pre-wrap">{result.record.final_text}</p>
      <Facts
        items={[
          `Fillers removed: ${result.record.fillers_removed}`,
          `Self-corrections: ${result.self_corrections_applied}`,
          `Persisted: ${result.persisted ? "Yes (SQLCipher)" : "No (Ephemeral/Blocked)"}`,
        ]}
      />
    </>
  );
}
