import { useEffect, useState } from "react";
import {
  api,
  type ModelSlot,
  type ModelsSnapshot,
  type ProviderMatrixSnapshot,
  type SetActiveProviderInput,
} from "@/api";
import { useBusy, useFailure } from "@/lib/tasks";
import { BUILT_IN_PROVIDER, routingOf } from "./routing";

export type ModelsProviders = ReturnType<typeof useModelsProviders>;

export function useModelsProviders(onProvidersChanged: () => Promise<void>) {
  const [models, setModels] = useState<ModelsSnapshot | null>(null);
  const [providers, setProviders] = useState<ProviderMatrixSnapshot | null>(null);
  const [busyModelIds, setBusyModelIds] = useState<string[]>([]);
  const [probing, whileProbing] = useBusy();
  const { error, attempt } = useFailure(String);

  useEffect(() => {
    void attempt(async () => {
      const [loadedModels, loadedProviders] = await Promise.all([api.listModels(), api.listProviders()]);
      setModels(loadedModels);
      setProviders(loadedProviders);
    });
  }, [attempt]);

  async function reloadProviders() {
    setProviders(await api.listProviders());
    await onProvidersChanged();
  }

  async function changeModel(id: string, command: (id: string) => Promise<ModelsSnapshot>) {
    setBusyModelIds((ids) => [...ids, id]);
    await attempt(() => command(id).then(setModels).then(onProvidersChanged));
    setBusyModelIds((ids) => ids.filter((other) => other !== id));
  }

  async function route(input: SetActiveProviderInput) {
    setProviders(await api.setActiveProvider(input));
    await onProvidersChanged();
  }

  /** Tries both slots, so that one failure leaves as little as possible in the cloud, and reports the first. */
  async function resetRouting() {
    const failures: unknown[] = [];
    for (const slot of ["fast_llm", "deep_llm"] as const) {
      await route({ slot, provider_kind: "deterministic", target_id: BUILT_IN_PROVIDER }).catch((failure) =>
        failures.push(failure),
      );
    }
    if (failures.length > 0) throw failures[0];
  }

  async function probe() {
    const [local_servers, detected_clis] = await Promise.all([api.probeLocalServers(), api.detectClis()]);
    setProviders((current) => current && { ...current, local_servers, detected_clis });
  }

  return {
    models,
    providers,
    routing: routingOf(models, providers),
    busyModelIds,
    probing,
    error,
    attempt,
    reloadProviders,
    download: (id: string) => changeModel(id, api.downloadModel),
    remove: (id: string) => changeModel(id, api.deleteModel),
    activate: (id: string, slot: ModelSlot) =>
      attempt(() => api.setActiveModel(id, slot).then(setModels).then(reloadProviders)),
    route: (input: SetActiveProviderInput) => attempt(() => route(input)),
    resetRouting: () => attempt(resetRouting),
    probe: () => attempt(() => whileProbing(probe)),
  };
}
