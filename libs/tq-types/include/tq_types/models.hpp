#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "tq_types/providers.hpp"

// The catalogue of local models. Every size is in mebibytes.
namespace tq_types {

enum class ModelRole { Stt, LlmCleanup, Vad, Embedding, Diarization };
TQ_ENUM_NAMES(ModelRole, "stt", "llm_cleanup", "vad", "embedding", "diarization")

struct HardwareSpecs {
  std::uint64_t total_ram_mb = 0;
  std::uint64_t available_ram_mb = 0;
  /// On the disk that holds the models.
  std::uint64_t available_disk_mb = 0;
  bool is_apple_silicon = false;

  TQ_JSON_RECORD(HardwareSpecs, total_ram_mb, available_ram_mb, available_disk_mb, is_apple_silicon)
};

/// How one model fits one machine.
struct ModelFitStatus {
  struct Optimal {
    bool operator==(const Optimal&) const = default;
  };
  struct TightFit {
    std::uint64_t available_ram_mb = 0;
    std::uint64_t recommended_ram_mb = 0;
    bool operator==(const TightFit&) const = default;
    TQ_JSON_RECORD(TightFit, available_ram_mb, recommended_ram_mb)
  };
  struct InsufficientRam {
    std::uint64_t available_ram_mb = 0;
    std::uint64_t required_ram_mb = 0;
    bool operator==(const InsufficientRam&) const = default;
    TQ_JSON_RECORD(InsufficientRam, available_ram_mb, required_ram_mb)
  };
  struct InsufficientDisk {
    std::uint64_t available_disk_mb = 0;
    std::uint64_t required_disk_mb = 0;
    bool operator==(const InsufficientDisk&) const = default;
    TQ_JSON_RECORD(InsufficientDisk, available_disk_mb, required_disk_mb)
  };

  std::variant<Optimal, TightFit, InsufficientRam, InsufficientDisk> verdict;

  /// "Optimal", or "InsufficientRam { available_ram_mb: 1, required_ram_mb: 2 }".
  std::string debug_text() const;

  bool operator==(const ModelFitStatus&) const = default;
};

struct ModelManifestEntry {
  std::string id;
  std::string display_name;
  ModelRole role{};
  LocalEngineKind engine{};
  std::string version;
  std::string license_spdx;
  tq_base::Url download_url;
  std::string sha256;
  std::uint64_t download_size_mb = 0;
  std::uint64_t min_ram_mb = 0;
  std::uint64_t recommended_ram_mb = 0;
  std::uint64_t disk_required_mb = 0;
  bool supports_whisper_mode = false;
  std::vector<std::string> languages;

  TQ_JSON_RECORD(ModelManifestEntry, id, display_name, role, engine, version, license_spdx, download_url, sha256,
                 download_size_mb, min_ram_mb, recommended_ram_mb, disk_required_mb, supports_whisper_mode, languages)
};

/// `expected` may be in either case, with white space around it.
bool verify_sha256_hex(std::string_view bytes, std::string_view expected);

}  // namespace tq_types

/// "optimal", or an object whose one key names the verdict.
template <>
struct tq_base::JsonCodec<tq_types::ModelFitStatus> {
  static Json write(const tq_types::ModelFitStatus& status);
  static JsonStatus read(const Json& json, tq_types::ModelFitStatus& status);
};
