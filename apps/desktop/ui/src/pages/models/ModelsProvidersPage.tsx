import { HardDrive, MemoryStick } from "lucide-react";
import type { HardwareSpecs, PrivacyPolicyConfig } from "@/api";
import { Alert, Badge, SectionHeader, StickyAlert } from "@/components";
import { platform } from "@/lib/platform";
import { CliRunnersCard } from "./CliRunnersCard";
import { CloudCard } from "./CloudCard";
import { gigabytes } from "./fitBadge";
import { LocalServersCard } from "./LocalServersCard";
import { ModelHubCard } from "./ModelHubCard";
import { RoutingCard } from "./RoutingCard";
import { useModelsProviders } from "./useModelsProviders";

interface Props {
  privacyPolicy: PrivacyPolicyConfig;
  speechEngine: string;
  onProvidersChanged: () => Promise<void>;
}

export function ModelsProvidersPage({ privacyPolicy, speechEngine, onProvidersChanged }: Props) {
  const page = useModelsProviders(onProvidersChanged);
  return (
    <>
      <SectionHeader
        title="Models & Providers"
        subtitle={`SHA-256 verified local models, Ollama / LM Studio discovery, CLI runners, ${platform().byok}, and Fast-vs-Deep routing.`}
        right={page.models && <HardwareBadges hardware={page.models.hardware} />}
      />
      <StickyAlert>
        <Alert>{page.error}</Alert>
      </StickyAlert>
      {page.models && <RoutingCard page={page} speechEngine={speechEngine} />}
      <ModelHubCard page={page} />
      <div className="grid gap-4 @3xl:grid-cols-2">
        <LocalServersCard page={page} />
        <CliRunnersCard page={page} />
      </div>
      <CloudCard page={page} hollinMode={privacyPolicy.air_gapped_local_only} />
    </>
  );
}

function HardwareBadges({ hardware }: { hardware: HardwareSpecs }) {
  const memory = `${gigabytes(hardware.available_ram_mb)}/${gigabytes(hardware.total_ram_mb)} GB RAM`;
  return (
    <>
      <Badge tone="sky">
        <MemoryStick aria-hidden />
        {platform().processorPrefix(hardware.is_apple_silicon) + memory}
      </Badge>
      <Badge>
        <HardDrive aria-hidden />
        {gigabytes(hardware.available_disk_mb)} GB free
      </Badge>
    </>
  );
}
