import { Cloud } from "lucide-react";
import { Alert, Badge, TitledCard } from "@/components";
import { platform } from "@/lib/platform";
import { ConnectionForm } from "./ConnectionForm";
import { ConnectionTile } from "./ConnectionTile";
import { useCloudConnections } from "./useCloudConnections";
import type { ModelsProviders } from "./useModelsProviders";

export function CloudCard({ page, hollinMode }: { page: ModelsProviders; hollinMode: boolean }) {
  const cloud = useCloudConnections(page);
  const connections = page.providers?.providers.filter((provider) => provider.backend === "byok_cloud");
  return (
    <TitledCard
      icon={Cloud}
      title="Cloud Providers · Bring Your Own Key"
      subtitle="Use your own provider account for speech, dictation cleanup, or meeting notes. API usage is billed by the provider."
      right={hollinMode && <Badge tone="rose">Blocked by Hollin Mode</Badge>}
    >
      <p className="hint -mt-4">
        {platform().keyStorage} Selected cloud providers receive the audio or text needed for their task. Their
        retention terms apply.
      </p>
      <ConnectionForm cloud={cloud} />
      <Alert kind="success">{cloud.notice}</Alert>
      {connections?.map((connection) => (
        <ConnectionTile key={connection.id} connection={connection} page={page} cloud={cloud} hollinMode={hollinMode} />
      ))}
    </TitledCard>
  );
}
