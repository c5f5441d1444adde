import { useRef, useState } from "react";
import { api, type CloudConnection, type CloudProviderKind, type SaveByokKeyInput } from "@/api";
import { CLOUD_PROVIDER_PRESETS } from "@/lib/cloudProviders";
import { useBusy, useBusyKeys } from "@/lib/tasks";
import type { ModelsProviders } from "./useModelsProviders";

type Settings = Omit<SaveByokKeyInput, "api_key">;

export type CloudConnections = ReturnType<typeof useCloudConnections>;

function presetSettings(kind: CloudProviderKind): Settings {
  const { account, endpoint, model } = CLOUD_PROVIDER_PRESETS[kind];
  return { kind, account, endpoint, model_name: model };
}

export function useCloudConnections({ attempt, reloadProviders }: ModelsProviders) {
  const [settings, setSettings] = useState(presetSettings("open_ai"));
  const [notice, setNotice] = useState<string | null>(null);
  const [busy, whileBusy] = useBusy();
  const [isRemoving, whileRemoving] = useBusyKeys();
  // The key lives in its field alone: React would copy a controlled value into the document as an attribute.
  const keyField = useRef<HTMLInputElement>(null);

  function takeKey(): string {
    const field = keyField.current!;
    const key = field.value.trim();
    field.value = "";
    return key;
  }

  /** A key typed for one provider must never be sent to another. */
  function loadSettings(next: Settings) {
    takeKey();
    setSettings(next);
  }

  /** Runs `work` and shows its answer as the notice. */
  function report(work: () => Promise<string>) {
    setNotice(null);
    return attempt(() => whileBusy(work).then(setNotice));
  }

  async function save() {
    const { kind, account, endpoint, model_name } = settings;
    await api.saveByokKey({
      kind,
      account: account.trim() || CLOUD_PROVIDER_PRESETS[kind].account,
      api_key: takeKey(),
      endpoint: endpoint.trim(),
      model_name: model_name.trim(),
    });
    await reloadProviders();
    return "Connection saved. Choose its tasks below. Saving does not verify the API key.";
  }

  async function remove({ kind, keychain_ref }: CloudConnection) {
    await api.deleteByokKey(kind, keychain_ref.account);
    await reloadProviders();
    return "Connection removed. If it was selected, choose another provider before recording.";
  }

  function edit({ kind, keychain_ref, endpoint, model_name }: CloudConnection) {
    loadSettings({ kind, account: keychain_ref.account, endpoint, model_name });
    setNotice("Connection settings loaded above. Leave the API key blank to keep it.");
  }

  return {
    settings,
    keyField,
    notice,
    busy,
    edit,
    change: (fields: Partial<Settings>) => setSettings({ ...settings, ...fields }),
    chooseKind: (kind: CloudProviderKind) => loadSettings(presetSettings(kind)),
    save: () => busy || report(save),
    isRemoving,
    remove: (connection: CloudConnection) => whileRemoving(connection.id, () => report(() => remove(connection))),
    test: (connection: CloudConnection) => report(() => api.testCloudProvider(connection.id)),
  };
}
