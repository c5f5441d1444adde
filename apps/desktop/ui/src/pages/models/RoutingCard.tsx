import { RotateCcw, Route } from "lucide-react";
import { Badge, Button, TitledCard } from "@/components";
import { BUILT_IN_PROVIDER } from "./routing";
import type { ModelsProviders } from "./useModelsProviders";

interface Props {
  page: ModelsProviders;
  /** What a dictation would use now. */
  speechEngine: string;
}

export function RoutingCard({ page: { models, providers, routing, resetRouting }, speechEngine }: Props) {
  const missing = models?.models.find(({ manifest, installed }) => manifest.id === routing.stt && !installed);
  const customized =
    providers &&
    [providers.fast_llm_provider_id, providers.deep_llm_provider_id].some((id) => id !== BUILT_IN_PROVIDER);
  return (
    <TitledCard
      icon={Route}
      title="Tiered Fast-vs-Deep Routing"
      right={
        customized && (
          <Button size="small" icon={RotateCcw} onClick={resetRouting}>
            Reset to Built-in
          </Button>
        )
      }
    >
      <div className="flex flex-wrap gap-2">
        <Badge tone="emerald">Speech: {routing.stt}</Badge>
        <Badge tone="sky">Fast LLM (&lt;25 words): {routing.fast_llm}</Badge>
        <Badge tone="violet">Deep LLM (Command/Scribe/Dev): {routing.deep_llm}</Badge>
        <Badge>Embed: {routing.embedding}</Badge>
      </div>
      <p className="hint">
        {missing && `${missing.manifest.display_name} is not downloaded yet. `}
        Speech engine in use: {speechEngine}.
      </p>
    </TitledCard>
  );
}
