import { SquareTerminal } from "lucide-react";
import { Badge, TitledCard } from "@/components";
import { SlotButtons, TEXT_SLOTS } from "./SlotButtons";
import type { ModelsProviders } from "./useModelsProviders";

export function CliRunnersCard({ page }: { page: ModelsProviders }) {
  return (
    <TitledCard icon={SquareTerminal} title="Local CLI Runners (Shell-Free Argv)">
      <div className="flex flex-col gap-2 empty:hidden">
        {page.providers?.detected_clis.map(({ kind, display_name, binary_path, available, version }) => (
          <section key={kind} aria-label={display_name} className="tile flex flex-col gap-2">
            <div className="flex items-start justify-between gap-3">
              <div className="min-w-0">
                <h4 className="font-medium">{display_name}</h4>
                <p className="hint">{binary_path}</p>
              </div>
              {available ? (
                <Badge tone="emerald">{version ? `v${version}` : "ready"}</Badge>
              ) : (
                <Badge className="shrink-0">Not Detected</Badge>
              )}
            </div>
            {available && (
              <div className="flex gap-2">
                <SlotButtons
                  slots={TEXT_SLOTS}
                  routing={page.routing}
                  id={`cli_${kind}`}
                  onChoose={(slot) => page.route({ slot, provider_kind: "cli", target_id: kind, display_name })}
                />
              </div>
            )}
          </section>
        ))}
      </div>
    </TitledCard>
  );
}
