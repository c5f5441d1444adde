import type * as T from "@/api";
import { CLOUD_PROVIDER_PRESETS } from "@/lib/cloudProviders";
import { changeState, loadPreviewState, type PreviewState } from "../state";

function providerMatrix(state: PreviewState): T.ProviderMatrixSnapshot {
  const { providers, byok_keys, detected_clis, local_servers } = state;
  const { fast_llm_provider_id, deep_llm_provider_id, active_stt_provider_id } = state;
  const slots = { fast_llm_provider_id, deep_llm_provider_id, active_stt_provider_id };
  return { providers, ...slots, byok_keys, detected_clis, local_servers };
}

function providerId({ provider_kind, target_id }: T.SetActiveProviderInput): string {
  if (provider_kind === "deterministic") return "local_deterministic_cleanup";
  if (provider_kind === "ollama" || provider_kind === "lm_studio") return `${provider_kind}::${target_id}`;
  return provider_kind === "cli" ? `cli_${target_id}` : target_id;
}

function removeConnection(state: PreviewState, kind: T.CloudProviderKind, account: string) {
  state.byok_keys = state.byok_keys.filter((key) => key.kind !== kind || key.account !== account);
  state.providers = state.providers.filter(({ id }) => id !== `byok_${account}`);
  return state.byok_keys;
}

/** The key itself is never kept. */
function saveConnection(state: PreviewState, input: T.SaveByokKeyInput) {
  const { kind, account } = input;
  const owner = state.byok_keys.find((key) => key.configured && key.account === account)?.kind;
  if (!input.api_key.trim() && owner !== kind) throw new Error("API key must not be empty for a new connection");
  if (owner && owner !== kind) throw new Error("Connection name belongs to another provider");

  const preset = CLOUD_PROVIDER_PRESETS[kind];
  state.byok_keys = [
    ...removeConnection(state, kind, account).filter((key) => key.kind !== kind || key.configured),
    { kind, account, configured: true, masked_hint: "••••••••", updated_at: new Date().toISOString() },
  ];
  state.providers.push({
    backend: "byok_cloud",
    id: `byok_${account}`,
    display_name: `${preset.label} (${account})`,
    kind,
    endpoint: input.endpoint || preset.endpoint,
    model_name: input.model_name || preset.model,
    keychain_ref: { service: "preview-only", account },
  });
  return state.byok_keys;
}

export const providerCommands = {
  listProviders: () => providerMatrix(loadPreviewState()),
  detectClis: () => loadPreviewState().detected_clis,
  saveByokKey: (input: T.SaveByokKeyInput) => changeState((state) => saveConnection(state, input)),
  deleteByokKey: (kind: T.CloudProviderKind, account: string) =>
    changeState((state) => removeConnection(state, kind, account)),

  setActiveProvider: (input: T.SetActiveProviderInput) =>
    changeState((state) => {
      state[input.slot === "stt" ? "active_stt_provider_id" : (`${input.slot}_provider_id` as const)] =
        providerId(input);
      return providerMatrix(state);
    }),

  probeLocalServers: () =>
    changeState((state) => {
      for (const server of state.local_servers) {
        server.latency_ms = server.reachable ? Math.max(5, (server.latency_ms ?? 8) + 1) : null;
      }
      return state.local_servers;
    }),

  testCloudProvider(): never {
    throw new Error("Connection tests require the installed Quelvo app.");
  },
};
