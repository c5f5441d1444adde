import { Boxes, Download, Trash2 } from "lucide-react";
import { useState } from "react";
import type { ModelHubItem, ModelRole, ModelSlot } from "@/api";
import { Badge, Button, Facts, IconButton, onFirstClick, Segmented, TitledCard } from "@/components";
import { fitBadge } from "./fitBadge";
import { SlotButtons, TEXT_SLOTS } from "./SlotButtons";
import type { ModelsProviders } from "./useModelsProviders";

const FILTERS = [
  { value: "all", label: "All" },
  { value: "stt", label: "STT" },
  { value: "llm_cleanup", label: "LLM Cleanup" },
  { value: "embedding", label: "Embeddings" },
] as const;

const SLOTS_OF_ROLE: Partial<Record<ModelRole, readonly ModelSlot[]>> = {
  stt: ["stt"],
  llm_cleanup: TEXT_SLOTS,
  embedding: ["embedding"],
};

export function ModelHubCard({ page }: { page: ModelsProviders }) {
  const [filter, setFilter] = useState<ModelRole | "all">("all");
  const shown = page.models?.models.filter(({ manifest }) => filter === "all" || manifest.role === filter);
  return (
    <TitledCard
      icon={Boxes}
      title="Downloadable Local Model Hub"
      subtitle="All curated entries carry permissive SPDX licenses (MIT / Apache-2.0) and mandatory SHA-256 digest verification."
      right={<Segmented label="Model role" value={filter} options={FILTERS} onChange={setFilter} />}
    >
      <div className="grid gap-3 empty:hidden @2xl:grid-cols-2">
        {shown?.map((model) => (
          <ModelTile key={model.manifest.id} model={model} page={page} />
        ))}
      </div>
    </TitledCard>
  );
}

function ModelTile({ model, page }: { model: ModelHubItem; page: ModelsProviders }) {
  const { id, display_name, role, engine, download_size_mb, license_spdx, supports_whisper_mode } = model.manifest;
  const fit = fitBadge(model.fit_status);
  const busy = page.busyModelIds.includes(id);
  return (
    <section aria-label={display_name} className="tile flex flex-col gap-2.5">
      <div className="flex items-start justify-between gap-3">
        <div className="min-w-0">
          <h4 className="font-medium">{display_name}</h4>
          <Facts items={[engine, `${download_size_mb} MB`, license_spdx]} />
        </div>
        {model.runs_here ? (
          <Badge tone={fit.tone} className="shrink-0">
            {fit.text}
          </Badge>
        ) : (
          <Badge className="shrink-0">Can't run here</Badge>
        )}
      </div>
      <div className="flex flex-wrap gap-1.5">
        <Badge>{role}</Badge>
        {model.sha256_verified && <Badge tone="sky">SHA-256 Verified</Badge>}
        {model.file_missing && <Badge tone="rose">File missing</Badge>}
        {supports_whisper_mode && model.runs_here && <Badge tone="violet">Whisper Mode Ready</Badge>}
      </div>
      <div className="mt-auto flex flex-wrap items-center gap-2 border-t border-line pt-2.5">
        {model.installed ? (
          <>
            <SlotButtons
              slots={SLOTS_OF_ROLE[role] ?? []}
              routing={page.routing}
              id={id}
              onChoose={(slot) => page.activate(id, slot)}
            />
            <IconButton
              icon={Trash2}
              className="ml-auto"
              label={`Delete local model ${display_name}`}
              title={model.active ? "Cannot delete active model" : "Delete local model"}
              busy={busy}
              disabled={model.active}
              onClick={onFirstClick(() => page.remove(id))}
            />
          </>
        ) : model.runs_here ? (
          <Button
            size="small"
            variant="primary"
            icon={Download}
            busy={busy}
            disabled={!fit.installable}
            onClick={() => page.download(id)}
          >
            {busy ? "Verifying SHA-256..." : `Download (${download_size_mb} MB)`}
          </Button>
        ) : (
          <p className="hint">
            Quelvo has no engine for this model.{" "}
            {role === "stt"
              ? "For dictation, choose a Whisper model."
              : "A local inference server can run such models."}
          </p>
        )}
      </div>
    </section>
  );
}
