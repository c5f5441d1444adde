import type { ByokKeyStatus, HardwareSpecs, ProviderConfig, ProviderMatrixSnapshot } from "@/api";
import { CLOUD_PROVIDER_PRESETS } from "@/lib/cloudProviders";
import { previewDigest } from "../simulations/digest";

export const SPEECH_MODEL = "parakeet-tdt-0.6b-v3-coreml";
export const FAST_MODEL = "qwen2.5-3b-instruct-q4_k_m";
const DEEP_MODEL = "qwen2.5-7b-instruct-q4_k_m";
const EMBEDDING_MODEL = "bge-small-en-v1.5-onnx";
const OLLAMA_ENDPOINT = "http://127.0.0.1:11434";

export const modelPath = (id: string) => `~/Library/Application Support/Tarnwick/models/${id}`;

export interface SampleModels extends ProviderMatrixSnapshot {
  hardware: HardwareSpecs;
  installed_models: Record<string, { local_path: string; installed_at: string }>;
  active_stt_model_id: string;
  active_fast_llm_model_id: string;
  active_deep_llm_model_id: string;
  active_embedding_model_id: string;
}

function localModel(id: string, display_name: string, engine: string, model_id: string): ProviderConfig {
  const file = { model_id, local_path: modelPath(model_id), sha256: previewDigest(model_id) };
  return { backend: "local_model", id, display_name, engine, ...file, use_gpu_metal: true };
}

function keyStatus(kind: ByokKeyStatus["kind"]): ByokKeyStatus {
  const { account } = CLOUD_PROVIDER_PRESETS[kind];
  if (kind !== "anthropic") return { kind, account, configured: false, masked_hint: null, updated_at: null };
  const masked_hint = `app.quelvo.desktop / ${account} (sealed)`;
  return { kind, account, configured: true, masked_hint, updated_at: "2026-12-01T19:15:00Z" };
}

export function sampleModels(): SampleModels {
  const installed = [SPEECH_MODEL, "whisper-large-v3-turbo-q5", FAST_MODEL, DEEP_MODEL, EMBEDDING_MODEL];
  const installedAt = (index: number) => new Date(Date.UTC(2026, 11, 1, 18, index * 5)).toISOString();
  return {
    hardware: { total_ram_mb: 32768, available_ram_mb: 18432, available_disk_mb: 148200, is_apple_silicon: true },
    installed_models: Object.fromEntries(
      installed.map((id, index) => [id, { local_path: modelPath(id), installed_at: installedAt(index) }]),
    ),
    active_stt_model_id: SPEECH_MODEL,
    active_fast_llm_model_id: FAST_MODEL,
    active_deep_llm_model_id: DEEP_MODEL,
    active_embedding_model_id: EMBEDDING_MODEL,
    providers: [
      localModel("local-parakeet-stt", "Parakeet TDT 0.6B v3", "fluid_audio_core_ml", SPEECH_MODEL),
      localModel("local-qwen-3b", "Qwen 2.5 3B Instruct", "llama_cpp", FAST_MODEL),
      {
        backend: "local_server",
        id: "ollama-local",
        display_name: "Ollama",
        kind: "ollama",
        endpoint: OLLAMA_ENDPOINT,
        model_name: "qwen2.5:7b-instruct",
      },
      {
        backend: "cli_runner",
        id: "cli-claude",
        display_name: "Claude CLI",
        kind: "claude",
        binary_path: "/opt/homebrew/bin/claude",
        extra_args: ["-p", "--output-format", "text"],
        timeout_secs: 30,
      },
    ],
    fast_llm_provider_id: "local-qwen-3b",
    deep_llm_provider_id: "ollama-local",
    active_stt_provider_id: "local-parakeet-stt",
    byok_keys: (["open_ai", "anthropic", "groq", "deepgram", "open_router"] as const).map(keyStatus),
    detected_clis: [
      {
        kind: "claude",
        display_name: "Claude CLI",
        binary_path: "/opt/homebrew/bin/claude",
        available: true,
        version: "1.0.34",
      },
      {
        kind: "gemini",
        display_name: "Gemini CLI",
        binary_path: "/opt/homebrew/bin/gemini",
        available: true,
        version: "0.4.2",
      },
      {
        kind: "codex",
        display_name: "Codex CLI",
        binary_path: "/usr/local/bin/codex",
        available: false,
        version: null,
      },
    ],
    local_servers: [
      {
        kind: "ollama",
        display_name: "Ollama",
        endpoint: OLLAMA_ENDPOINT,
        reachable: true,
        latency_ms: 9,
        models: ["qwen2.5:7b-instruct", "nomic-embed-text:latest"],
        error: null,
      },
      {
        kind: "lm_studio",
        display_name: "LM Studio",
        endpoint: "http://127.0.0.1:1234/v1",
        reachable: false,
        latency_ms: null,
        models: [],
        error: "Connection refused on 127.0.0.1:1234.",
      },
    ],
  };
}
