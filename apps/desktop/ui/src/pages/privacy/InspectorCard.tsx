import { ScanSearch } from "lucide-react";
import type { LiveContextInspection, RunDictationInput } from "@/api";
import { Badge, Button, CodeBox, Spinner, TitledCard } from "@/components";
import { appCategoryLabel } from "@/lib/format";
import { platform } from "@/lib/platform";
import { GUARD_TESTS } from "./guardTests";

interface Props {
  inspection: LiveContextInspection | null;
  sealedKeys: number;
  hollinMode: boolean;
  testing: boolean;
  onTest: (input: RunDictationInput) => void;
}

export function InspectorCard({ inspection, sealedKeys, hollinMode, testing, onTest }: Props) {
  return (
    <TitledCard icon={ScanSearch} title="Live Context Inspector" right={testing && <Spinner />}>
      <div aria-busy={testing} className="flex flex-wrap gap-2">
        {Object.entries(GUARD_TESTS).map(([label, input]) => (
          <Button key={label} size="small" onClick={() => onTest(input)}>
            {label}
          </Button>
        ))}
      </div>
      {inspection && (
        <>
          <Inspection inspection={inspection} />
          <div className="flex flex-wrap gap-1.5">
            <Badge tone="emerald">Screenshots: 0 bytes</Badge>
            <Badge tone="sky">
              {platform().vault}: {sealedKeys} BYOK key(s) sealed
            </Badge>
            {hollinMode && <Badge tone="emerald">Outbound Network Disabled</Badge>}
          </div>
        </>
      )}
    </TitledCard>
  );
}

function Inspection({ inspection }: { inspection: LiveContextInspection }) {
  const { security_context: app, guard_decision: guard, sanitized_context_preview: text } = inspection;
  return (
    <>
      <dl className="grid gap-2 @xl:grid-cols-2">
        <div className="tile">
          <dt className="eyebrow">{platform().inspectedApp}</dt>
          <dd className="mt-1 font-medium">{app.bundle_id}</dd>
        </div>
        <div className="tile">
          <dt className="eyebrow">AX Role & Category</dt>
          <dd className="mt-1 font-medium">
            {app.ax_role ?? "none"} · {appCategoryLabel(app.app_category)}
          </dd>
        </div>
      </dl>
      <div role="status" className="flex flex-wrap items-center justify-between gap-2">
        {guard.status === "allow" ? (
          <Badge tone="emerald">ContextGuard: Allow (max {guard.max_chars} chars)</Badge>
        ) : (
          <Badge tone="rose">Hard Blocked: {guard.reason}</Badge>
        )}
        <span className="hint">
          {[...text].length} / 500 chars · {inspection.redactions_applied.length} PII redacted
        </span>
      </div>
      <CodeBox label="Sanitized context">{text || "(empty context slice)"}</CodeBox>
    </>
  );
}
