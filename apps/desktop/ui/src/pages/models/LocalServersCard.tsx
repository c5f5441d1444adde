import { Server } from "lucide-react";
import type { LocalServerProbe } from "@/api";
import { Badge, Button, TitledCard } from "@/components";
import { SlotButtons, TEXT_SLOTS } from "./SlotButtons";
import type { ModelsProviders } from "./useModelsProviders";

export function LocalServersCard({ page }: { page: ModelsProviders }) {
  return (
    <TitledCard
      icon={Server}
      title="Local Inference Servers"
      right={
        <Button size="small" busy={page.probing} onClick={page.probe}>
          Probe Loopback
        </Button>
      }
    >
      <div className="flex flex-col gap-2 empty:hidden">
        {page.providers?.local_servers.map((server) => (
          <ServerTile key={server.endpoint} server={server} page={page} />
        ))}
      </div>
    </TitledCard>
  );
}

function ServerTile({ server, page }: { server: LocalServerProbe; page: ModelsProviders }) {
  const provider_kind = server.kind === "ollama" ? "ollama" : "lm_studio";
  return (
    <section aria-label={server.display_name} className="tile flex flex-col gap-2">
      <div className="flex items-start justify-between gap-3">
        <div className="min-w-0">
          <h4 className="font-medium">{server.display_name}</h4>
          <p className="hint">{server.endpoint}</p>
        </div>
        {server.reachable ? <Badge tone="emerald">Reachable · {server.latency_ms}ms</Badge> : <Badge>Offline</Badge>}
      </div>
      {server.models.map((model) => (
        <div key={model} role="group" aria-label={model} className="flex items-center gap-2 border-t border-line pt-2">
          <span className="min-w-0 flex-1 font-mono text-xs">{model}</span>
          {!/embed/i.test(model) && (
            <SlotButtons
              slots={TEXT_SLOTS}
              routing={page.routing}
              id={`${provider_kind}::${model}`}
              onChoose={(slot) =>
                page.route({ slot, provider_kind, target_id: model, display_name: `${server.display_name} · ${model}` })
              }
            />
          )}
        </div>
      ))}
    </section>
  );
}
