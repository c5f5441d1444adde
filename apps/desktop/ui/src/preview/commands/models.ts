import type { ModelSlot, ModelsSnapshot } from "@/api";
import { PREVIEW_MODEL_CATALOG } from "../samples/catalog";
import { modelPath } from "../samples/models";
import { evaluatePreviewFit } from "../simulations/fit";
import { changeState, loadPreviewState, type PreviewState } from "../state";

export const catalogEntry = (id: string) => PREVIEW_MODEL_CATALOG.find((entry) => entry.id === id);

function previewModelsSnapshot(state: PreviewState): ModelsSnapshot {
  const { active_stt_model_id, active_fast_llm_model_id, active_deep_llm_model_id, active_embedding_model_id } = state;
  const active = { active_stt_model_id, active_fast_llm_model_id, active_deep_llm_model_id, active_embedding_model_id };
  const models = PREVIEW_MODEL_CATALOG.map((manifest) => {
    const installed = state.installed_models[manifest.id];
    return {
      manifest,
      fit_status: evaluatePreviewFit(manifest, state.hardware),
      installed: installed !== undefined,
      file_missing: false,
      active: Object.values(active).includes(manifest.id),
      sha256_verified: installed !== undefined,
      runs_here: manifest.role === "stt" && manifest.engine === "whisper_cpp",
      download_progress: null,
      local_path: installed?.local_path ?? null,
      installed_at: installed?.installed_at ?? null,
    };
  });
  return { hardware: state.hardware, models, ...active };
}

function changeModels(change: (state: PreviewState) => unknown): ModelsSnapshot {
  return changeState((state) => {
    change(state);
    return previewModelsSnapshot(state);
  });
}

function install(state: PreviewState, id: string) {
  const entry = catalogEntry(id);
  if (!entry) throw new Error(`Unknown model ${id}`);
  const fit = evaluatePreviewFit(entry, state.hardware);
  if (fit !== "optimal" && !("tight_fit" in fit)) throw new Error(`Model ${entry.display_name} does not fit hardware`);
  state.installed_models[id] = { local_path: modelPath(id), installed_at: new Date().toISOString() };
}

export const modelCommands = {
  listModels: () => previewModelsSnapshot(loadPreviewState()),
  downloadModel: (id: string) => changeModels((state) => install(state, id)),
  deleteModel: (id: string) => changeModels((state) => delete state.installed_models[id]),
  setActiveModel: (id: string, role: ModelSlot) => changeModels((state) => (state[`active_${role}_model_id`] = id)),
};
