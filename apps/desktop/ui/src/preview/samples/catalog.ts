import type { ModelManifestEntry } from "@/api";
import { previewDigest } from "../simulations/digest";

type Sizes = [download: number, minRam: number, recommendedRam: number, disk: number];

function model(
  id: string,
  display_name: string,
  role: ModelManifestEntry["role"],
  engine: string,
  license_spdx: string,
  [download_size_mb, min_ram_mb, recommended_ram_mb, disk_required_mb]: Sizes,
  languages: string,
): ModelManifestEntry {
  return {
    id,
    display_name,
    role,
    engine,
    version: "1.0.0",
    license_spdx,
    download_url: `https://models.example/${id}`,
    sha256: previewDigest(id),
    download_size_mb,
    min_ram_mb,
    recommended_ram_mb,
    disk_required_mb,
    supports_whisper_mode: role === "stt",
    languages: languages.split(" "),
  };
}

// prettier-ignore
export const PREVIEW_MODEL_CATALOG = [
  model("parakeet-tdt-0.6b-v3-coreml", "Parakeet TDT 0.6B v3 (CoreML / ANE)", "stt",
        "fluid_audio_core_ml", "Apache-2.0", [620, 1536, 2048, 900], "auto en es fr de it pt nl pl uk"),
  model("whisper-large-v3-turbo-q5", "Whisper Large v3 Turbo Q5 (99+ Languages)", "stt",
        "whisper_cpp", "MIT", [547, 1536, 3072, 900], "auto en es fr de ja zh ko pt hi"),
  model("whisper-base", "Whisper Base (99+ Languages)", "stt",
        "whisper_cpp", "MIT", [142, 512, 1024, 250], "auto en es fr de ja zh"),
  model("whisper-small", "Whisper Small (99+ Languages)", "stt",
        "whisper_cpp", "MIT", [466, 1024, 2048, 750], "auto en es fr de ja zh"),
  model("sherpa-onnx-streaming-zipformer-en", "Sherpa-ONNX Streaming Zipformer (English)", "stt",
        "sherpa_onnx", "Apache-2.0", [70, 384, 768, 180], "en"),
  model("qwen2.5-3b-instruct-q4_k_m", "Qwen 2.5 3B Instruct (Q4_K_M, Fast Cleanup)", "llm_cleanup",
        "llama_cpp", "Apache-2.0", [1950, 3072, 4096, 2600], "en zh es fr de ja"),
  model("qwen2.5-7b-instruct-q4_k_m", "Qwen 2.5 7B Instruct (Q4_K_M, Scribe / Command)", "llm_cleanup",
        "llama_cpp", "Apache-2.0", [4680, 6144, 8192, 6000], "en zh es fr de ja"),
  model("qwen2.5-14b-instruct-q4_k_m", "Qwen 2.5 14B Instruct (Q4_K_M, Deep Reasoning)", "llm_cleanup",
        "llama_cpp", "Apache-2.0", [8990, 11264, 16384, 11500], "en zh es fr de ja"),
  model("bge-small-en-v1.5-onnx", "BGE Small EN v1.5 (ONNX)", "embedding",
        "sherpa_onnx", "MIT", [33, 256, 512, 100], "en"),
  model("nomic-embed-text-v1.5", "Nomic Embed Text v1.5 (GGUF)", "embedding",
        "llama_cpp", "Apache-2.0", [274, 512, 1024, 450], "en"),
];
