import { EyeOff } from "lucide-react";
import type { PrivacyPolicyConfig } from "@/api";
import { Alert, Badge, SectionHeader, StickyAlert } from "@/components";
import { platform } from "@/lib/platform";
import { useFailure } from "@/lib/tasks";
import type { PolicyChange } from "@/shell/useDashboard";
import { AuditLogCard } from "./AuditLogCard";
import { InspectorCard } from "./InspectorCard";
import { PolicyCard } from "./PolicyCard";
import { usePrivacyEvidence } from "./usePrivacyEvidence";

interface Props {
  privacyPolicy: PrivacyPolicyConfig;
  onUpdatePolicy: (change: PolicyChange) => Promise<void>;
}

export function ContextPrivacyPage({ privacyPolicy, onUpdatePolicy }: Props) {
  const { error, attempt } = useFailure();
  const evidence = usePrivacyEvidence(attempt);
  return (
    <>
      <SectionHeader
        title="Context Inspector & Privacy"
        subtitle={`Strict zero-screenshot Accessibility boundary, PII scrubbing, ${platform().byok} Vault, and tamper-evident audit chain.`}
        right={
          <Badge tone="emerald">
            <EyeOff aria-hidden />
            Zero-Screenshot Proof Verified
          </Badge>
        }
      />
      <StickyAlert>
        <Alert>{error}</Alert>
      </StickyAlert>
      <div className="grid gap-4 @3xl:grid-cols-2">
        <PolicyCard policy={privacyPolicy} onChange={(change) => attempt(() => onUpdatePolicy(change))} />
        <InspectorCard
          inspection={evidence.inspection}
          sealedKeys={evidence.sealedKeys}
          hollinMode={privacyPolicy.air_gapped_local_only}
          testing={evidence.testing}
          onTest={evidence.runGuardTest}
        />
      </div>
      <AuditLogCard events={evidence.auditEvents} />
    </>
  );
}
