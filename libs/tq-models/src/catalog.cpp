#include "tq_models/catalog.hpp"

#include <cstdlib>
#include <format>

#include "tq_base/log.hpp"
#include "tq_base/strings.hpp"

namespace tq_models::catalog {
namespace {

using tq_types::ModelManifestEntry;
using enum tq_types::LocalEngineKind;
using enum tq_types::ModelRole;

constexpr std::string_view kEuropeanLanguages =
    "auto en es fr de it pt nl pl ru uk cs sk bg hr da et fi el hu lv lt mt ro sl sv";
constexpr std::string_view kWhisperLanguages =
    "auto en es fr de it pt nl pl ru uk ja zh ko ar hi tr vi th id ms sv no da fi cs el he hu ro";
constexpr std::string_view kQwenLanguages = "en zh es fr de it pt ru ja ko ar vi th id tr";

constexpr std::string_view kWhisperRepository = "ggerganov/whisper.cpp";

struct Megabytes {
  std::uint64_t download, min_ram, recommended_ram, disk;
};

struct Row {
  std::string_view id;
  std::string_view display_name;
  tq_types::ModelRole role;
  tq_types::LocalEngineKind engine;
  std::string_view version;
  std::string_view license_spdx;
  std::string_view languages;
  Megabytes megabytes;
  std::string url;
  std::string_view sha256 = kPlaceholderSha256;
};

std::string on_hub(std::string_view repository, std::string_view file) {
  return std::format("https://huggingface.co/{}/resolve/main/{}", repository, file);
}

std::vector<Row> rows() {
  // clang-format off
  return {
      {"parakeet-tdt-0.6b-v3-coreml", "Parakeet TDT 0.6B v3 (CoreML / ANE)",
       Stt, FluidAudioCoreMl, "3.0.0", "Apache-2.0", kEuropeanLanguages, {620, 1536, 2048, 900},
       on_hub("FluidInference/parakeet-tdt-0.6b-v3-coreml", "parakeet-tdt-0.6b-v3-coreml.tar.gz")},
      {"whisper-tiny.en", "Whisper Tiny (English)",
       Stt, WhisperCpp, "1.0.0", "MIT", "en", {75, 384, 512, 150},
       on_hub(kWhisperRepository, "ggml-tiny.en.bin"),
       "921e4cf8686fdd993dcd081a5da5b6c365bfde1162e72b08d75ac75289920b1f"},
      {"whisper-base", "Whisper Base (99+ Languages)",
       Stt, WhisperCpp, "1.0.0", "MIT", kWhisperLanguages, {142, 512, 1024, 250},
       on_hub(kWhisperRepository, "ggml-base.bin"),
       "60ed5bc3dd14eea856493d334349b405782ddcaf0028d4b5df4088345fba2efe"},
      {"whisper-small", "Whisper Small (99+ Languages)",
       Stt, WhisperCpp, "1.0.0", "MIT", kWhisperLanguages, {466, 1024, 2048, 750},
       on_hub(kWhisperRepository, "ggml-small.bin"),
       "1be3a9b2063867b937e64e2ec7483364a79917e157fa98c5d94b5c1fffea987b"},
      {"whisper-large-v3-turbo-q5", "Whisper Large v3 Turbo Q5 (99+ Languages)",
       Stt, WhisperCpp, "3.0.0", "MIT", kWhisperLanguages, {547, 1536, 3072, 900},
       on_hub(kWhisperRepository, "ggml-large-v3-turbo-q5_0.bin"),
       "394221709cd5ad1f40c46e6031ca61bce88931e6e088c188294c6d5a55ffa7e2"},
      {"distil-whisper-large-v3", "Distil-Whisper Large v3 (English)",
       Stt, WhisperCpp, "3.0.0", "MIT", "en", {1450, 2048, 4096, 1900},
       on_hub("distil-whisper/distil-large-v3-ggml", "ggml-distil-large-v3.bin"),
       "2883a11b90fb10ed592d826edeaee7d2929bf1ab985109fe9e1e7b4d2b69a298"},
      {"sherpa-onnx-streaming-zipformer-en", "Sherpa-ONNX Streaming Zipformer (English)",
       Stt, SherpaOnnx, "1.0.0", "Apache-2.0", "en", {70, 384, 768, 180},
       "https://github.com/k2-fsa/sherpa-onnx/releases/download/asr-models/"
       "sherpa-onnx-streaming-zipformer-en-2023-06-26.tar.bz2"},
      {"qwen2.5-3b-instruct-q4_k_m", "Qwen 2.5 3B Instruct (Q4_K_M, Fast Cleanup)",
       LlmCleanup, LlamaCpp, "2.5.0", "Apache-2.0", kQwenLanguages, {1950, 3072, 4096, 2600},
       on_hub("Qwen/Qwen2.5-3B-Instruct-GGUF", "qwen2.5-3b-instruct-q4_k_m.gguf")},
      {"qwen2.5-7b-instruct-q4_k_m", "Qwen 2.5 7B Instruct (Q4_K_M, Scribe / Command)",
       LlmCleanup, LlamaCpp, "2.5.0", "Apache-2.0", kQwenLanguages, {4680, 6144, 8192, 6000},
       on_hub("Qwen/Qwen2.5-7B-Instruct-GGUF", "qwen2.5-7b-instruct-q4_k_m.gguf")},
      {"qwen2.5-14b-instruct-q4_k_m", "Qwen 2.5 14B Instruct (Q4_K_M, Deep Reasoning)",
       LlmCleanup, LlamaCpp, "2.5.0", "Apache-2.0", kQwenLanguages, {8990, 11264, 16384, 11500},
       on_hub("Qwen/Qwen2.5-14B-Instruct-GGUF", "qwen2.5-14b-instruct-q4_k_m.gguf")},
      {"bge-small-en-v1.5-onnx", "BGE Small EN v1.5 (ONNX)",
       Embedding, SherpaOnnx, "1.5.0", "MIT", "en", {33, 256, 512, 100},
       on_hub("BAAI/bge-small-en-v1.5", "onnx/model.onnx")},
      {"nomic-embed-text-v1.5", "Nomic Embed Text v1.5 (GGUF)",
       Embedding, LlamaCpp, "1.5.0", "Apache-2.0", "en", {274, 512, 1024, 450},
       on_hub("nomic-ai/nomic-embed-text-v1.5-GGUF", "nomic-embed-text-v1.5.Q8_0.gguf")},
  };
  // clang-format on
}

tq_base::Url curated_url(std::string_view text) {
  if (const auto url = tq_base::Url::parse(text)) return *url;
  tq_base::log::error("tq_models::catalog", "curated catalog URL must be valid");
  std::abort();
}

ModelManifestEntry entry_from(const Row& row) {
  const auto languages = tq_base::split(row.languages, ' ');
  return {.id = std::string(row.id),
          .display_name = std::string(row.display_name),
          .role = row.role,
          .engine = row.engine,
          .version = std::string(row.version),
          .license_spdx = std::string(row.license_spdx),
          .download_url = curated_url(row.url),
          .sha256 = std::string(row.sha256),
          .download_size_mb = row.megabytes.download,
          .min_ram_mb = row.megabytes.min_ram,
          .recommended_ram_mb = row.megabytes.recommended_ram,
          .disk_required_mb = row.megabytes.disk,
          .supports_whisper_mode = row.role == Stt,
          .languages = std::vector<std::string>(languages.begin(), languages.end())};
}

}  // namespace

std::vector<ModelManifestEntry> default_catalog() {
  std::vector<ModelManifestEntry> entries;
  for (const Row& row : rows()) entries.push_back(entry_from(row));
  return entries;
}

std::optional<ModelManifestEntry> find_catalog_model(std::string_view model_id) {
  for (const Row& row : rows()) {
    if (row.id == model_id) return entry_from(row);
  }
  return std::nullopt;
}

}  // namespace tq_models::catalog
