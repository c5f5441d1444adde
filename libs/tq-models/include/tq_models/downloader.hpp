#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "tq_models/registry.hpp"

namespace tq_models {

struct DownloadConfig {
  std::string user_agent;
  std::chrono::milliseconds connect_timeout{};
  /// How long a transfer may go without a byte. The whole of it has no limit.
  std::chrono::milliseconds stall_timeout{};
  bool allow_network = false;

  static DownloadConfig online();
};

enum class DownloadPhase { Starting, Downloading, Verifying, Completed, Cancelled, Failed };

struct DownloadProgress {
  std::string model_id;
  DownloadPhase phase{};
  /// Includes what an earlier download left.
  std::uint64_t downloaded_bytes = 0;
  std::optional<std::uint64_t> total_bytes;
  std::uint64_t resumed_from = 0;

  bool operator==(const DownloadProgress&) const = default;
};

/// Called on the downloading thread, for every chunk; the download waits for it. It may be empty.
using ProgressObserver = std::function<void(const DownloadProgress&)>;

struct DownloadOutcome {
  std::string model_id;
  std::filesystem::path path;
  std::string sha256;
  /// By this call alone.
  std::uint64_t bytes_downloaded = 0;
  std::uint64_t resumed_from = 0;
  std::uint64_t size_bytes = 0;
  bool already_present = false;
};

/// Fetches model files. A file reaches its destination only once its digest is right; until then it is a ".part" file,
/// which the next call resumes. Safe from any thread: downloads to one destination take turns.
class ModelDownloader {
 public:
  explicit ModelDownloader(DownloadConfig config) : config_(std::move(config)) {}

  tq_types::TqResult<DownloadOutcome> download_to_path(const tq_types::ModelManifestEntry& entry,
                                                       const std::filesystem::path& destination,
                                                       const ProgressObserver& on_progress = {},
                                                       std::stop_token stop = {}) const;

  /// Needs the registry to itself until it returns.
  tq_types::TqResult<InstalledModelRecord> download_and_register(ModelRegistry& registry,
                                                                 const tq_types::ModelManifestEntry& entry,
                                                                 const ProgressObserver& on_progress = {},
                                                                 std::stop_token stop = {}) const;

 private:
  DownloadConfig config_;
};

}  // namespace tq_models
