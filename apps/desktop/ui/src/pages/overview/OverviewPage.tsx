import { ShieldCheck, WifiOff } from "lucide-react";
import type { DashboardSnapshot } from "@/api";
import { Alert, Button, SectionHeader } from "@/components";
import { useFailure } from "@/lib/tasks";
import { EnginesCard } from "./EnginesCard";
import { PipelineRunnerCard } from "./PipelineRunnerCard";
import { UsageStats } from "./UsageStats";
import { WordVolumeCard } from "./WordVolumeCard";

interface Props {
  snapshot: DashboardSnapshot;
  onRefresh: () => Promise<void>;
  onToggleAirGap: (on: boolean) => Promise<void>;
}

export function OverviewPage({ snapshot, onRefresh, onToggleAirGap }: Props) {
  const { error, attempt } = useFailure();
  const hollinMode = snapshot.privacy_policy.air_gapped_local_only;
  return (
    <>
      <SectionHeader
        title="Overview"
        subtitle="Zero-screenshot voice intelligence with deterministic context guards and local-first routing."
        right={
          <Button
            variant={hollinMode ? "selected" : "secondary"}
            icon={hollinMode ? WifiOff : ShieldCheck}
            onClick={() => attempt(() => onToggleAirGap(!hollinMode))}
          >
            {hollinMode ? "Hollin Mode Active (100% Local)" : "Hybrid Privacy Shield (Enable Hollin Mode)"}
          </Button>
        }
      />
      <Alert>{error}</Alert>
      <UsageStats analytics={snapshot.analytics} />
      <EnginesCard snapshot={snapshot} />
      <WordVolumeCard days={snapshot.analytics.recent_days} />
      <PipelineRunnerCard snapshot={snapshot} onRefresh={onRefresh} />
    </>
  );
}
