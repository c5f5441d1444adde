export type ModelRole = "stt" | "llm_cleanup" | "vad" | "embedding" | "diarization";
export type TextSlot = "fast_llm" | "deep_llm";
export type ProviderSlot = TextSlot | "stt";
export type ModelSlot = ProviderSlot | "embedding";

export interface HardwareSpecs {
  total_ram_mb: number;
  available_ram_mb: number;
  available_disk_mb: number;
  is_apple_silicon: boolean;
}

export type ModelFitStatus =
  | "optimal"
  | { tight_fit: { available_ram_mb: number; recommended_ram_mb: number } }
  | { insufficient_ram: { available_ram_mb: number; required_ram_mb: number } }
  | { insufficient_disk: { available_disk_mb: number; required_disk_mb: number } };

export interface ModelManifestEntry {
  id: string;
  display_name: string;
  role: ModelRole;
  engine: string;
  version: string;
  license_spdx: string;
  download_url: string;
  sha256: string;
  download_size_mb: number;
  min_ram_mb: number;
  recommended_ram_mb: number;
  disk_required_mb: number;
  supports_whisper_mode: boolean;
  languages: string[];
}

export interface ModelHubItem {
  manifest: ModelManifestEntry;
  fit_status: ModelFitStatus;
  installed: boolean;
  /** Installed once, but the file is gone. */
  file_missing: boolean;
  active: boolean;
  sha256_verified: boolean;
  /** Whether an engine of Quelvo's runs it; the others are listed only to say so. */
  runs_here: boolean;
  download_progress: unknown;
  local_path: string | null;
  installed_at: string | null;
}

export interface ModelsSnapshot {
  hardware: HardwareSpecs;
  models: ModelHubItem[];
  active_stt_model_id: string | null;
  active_fast_llm_model_id: string | null;
  active_deep_llm_model_id: string | null;
  active_embedding_model_id: string | null;
}

export type CloudProviderKind =
  "open_ai" | "anthropic" | "groq" | "deepgram" | "assembly_ai" | "open_router" | "custom_https";

export interface CloudConnection {
  backend: "byok_cloud";
  id: string;
  display_name: string;
  kind: CloudProviderKind;
  endpoint: string;
  model_name: string;
  keychain_ref: { service: string; account: string };
}

/** The Hub reads nothing that is particular to these back ends. */
interface OtherProvider {
  backend: "local_model" | "local_server" | "cli_runner" | "mcp_client";
  id: string;
  display_name: string;
  [field: string]: unknown;
}

export type ProviderConfig = CloudConnection | OtherProvider;

export interface ByokKeyStatus {
  kind: CloudProviderKind;
  account: string;
  configured: boolean;
  masked_hint: string | null;
  updated_at: string | null;
}

export interface DetectedCliInfo {
  kind: string;
  display_name: string;
  binary_path: string;
  available: boolean;
  version: string | null;
}

export interface LocalServerProbe {
  kind: string;
  display_name: string;
  endpoint: string;
  reachable: boolean;
  latency_ms: number | null;
  models: string[];
  error: string | null;
}

export interface ProviderMatrixSnapshot {
  providers: ProviderConfig[];
  fast_llm_provider_id: string;
  deep_llm_provider_id: string;
  active_stt_provider_id: string;
  byok_keys: ByokKeyStatus[];
  detected_clis: DetectedCliInfo[];
  local_servers: LocalServerProbe[];
}

export interface SaveByokKeyInput {
  kind: CloudProviderKind;
  account: string;
  api_key: string;
  endpoint: string;
  model_name: string;
}

export interface SetActiveProviderInput {
  slot: ProviderSlot;
  provider_kind: "deterministic" | "ollama" | "lm_studio" | "local_model" | "cli" | "byok";
  target_id: string;
  display_name?: string;
}
