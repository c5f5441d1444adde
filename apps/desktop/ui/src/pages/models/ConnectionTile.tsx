import { Trash2 } from "lucide-react";
import type { CloudConnection, ProviderSlot } from "@/api";
import { Button, IconButton, onFirstClick } from "@/components";
import { CLOUD_PROVIDER_PRESETS, defaultSpeechModel, providerCapabilities } from "@/lib/cloudProviders";
import type { CloudConnections } from "./useCloudConnections";
import type { ModelsProviders } from "./useModelsProviders";

interface Props {
  connection: CloudConnection;
  page: ModelsProviders;
  cloud: CloudConnections;
  hollinMode: boolean;
}

export function ConnectionTile({ connection, page, cloud, hollinMode }: Props) {
  const { id, kind, model_name, keychain_ref } = connection;
  const serves = providerCapabilities(kind, model_name);
  const title = `${CLOUD_PROVIDER_PRESETS[kind].label} · ${keychain_ref.account}`;
  const slotButton = (slot: ProviderSlot, label: string) => (
    <Button
      size="small"
      pressed={page.routing[slot] === id}
      onClick={() => page.route({ slot, provider_kind: "byok", target_id: id })}
    >
      {page.routing[slot] === id ? `✓ ${label}` : label}
    </Button>
  );
  return (
    <section aria-label={title} className="tile flex flex-col gap-2.5">
      <div className="flex items-start justify-between gap-3">
        <div className="min-w-0">
          <h4 className="font-medium">{title}</h4>
          <p className="hint">{model_name}</p>
          {serves.speech && <p className="hint">Speech model: {defaultSpeechModel(kind, model_name)}</p>}
        </div>
        <IconButton
          icon={Trash2}
          label={`Remove connection ${keychain_ref.account}`}
          busy={cloud.isRemoving(id)}
          onClick={onFirstClick(() => cloud.remove(connection))}
        />
      </div>
      <div className="flex flex-wrap gap-2">
        {serves.text && slotButton("fast_llm", "Use for Fast Cleanup")}
        {serves.text && slotButton("deep_llm", "Use for Deep / Notes")}
        {serves.speech && slotButton("stt", "Use for Speech")}
        {serves.text && (
          <Button size="small" disabled={cloud.busy || hollinMode} onClick={() => cloud.test(connection)}>
            Test Text
          </Button>
        )}
        <Button size="small" onClick={() => cloud.edit(connection)}>
          Edit Settings
        </Button>
      </div>
    </section>
  );
}
