import type { ModelSlot, ModelsSnapshot, ProviderMatrixSnapshot } from "@/api";

/** The offline clean-up that needs no model. */
export const BUILT_IN_PROVIDER = "local_deterministic_cleanup";

export type Routing = Record<ModelSlot, string>;

/** What serves each slot: the chosen provider, else the role's active model, else a fallback. */
export function routingOf(models: ModelsSnapshot | null, providers: ProviderMatrixSnapshot | null): Routing {
  return {
    stt: providers?.active_stt_provider_id || models?.active_stt_model_id || "none",
    fast_llm: providers?.fast_llm_provider_id || models?.active_fast_llm_model_id || BUILT_IN_PROVIDER,
    deep_llm: providers?.deep_llm_provider_id || models?.active_deep_llm_model_id || BUILT_IN_PROVIDER,
    embedding: models?.active_embedding_model_id || "none",
  };
}
