#include "tq_models/downloader.hpp"

#include <fcntl.h>

#include <algorithm>

#include "destination_turn.hpp"
#include "download_checks.hpp"
#include "model_files.hpp"
#include "tq_models/catalog.hpp"
#include "tq_security/http_client.hpp"
#include "tq_security/net_guard.hpp"

namespace tq_models {
namespace {

namespace fs = std::filesystem;
using tq_base::FileDescriptor;
using tq_security::HttpClient;
using tq_security::HttpError;
using tq_security::HttpResponse;
using tq_types::fail;
using tq_types::ModelManifestEntry;
using tq_types::TqError;
using tq_types::TqResult;
using enum DownloadPhase;

constexpr int kWholeFile = 200;
constexpr int kPartialContent = 206;
constexpr int kRangeNotSatisfiable = 416;

void discard(const fs::path& file) {
  std::error_code ignored;
  fs::remove(file, ignored);
}

/// One call of the downloader.
class Download {
 public:
  Download(const ModelManifestEntry& entry, const fs::path& destination, const ProgressObserver& on_progress,
           std::stop_token stop)
      : entry_(entry), destination_(destination), on_progress_(on_progress), stop_(std::move(stop)) {}

  TqResult<DownloadOutcome> run(const DownloadConfig& config) {
    const DestinationTurn turn(destination_, stop_);
    if (!turn.is_ours()) return cancelled();
    TQ_CHECK(create_folder());

    TQ_TRY(const bool present, keep_valid_destination());
    if (!present) {
      TQ_TRY(const HttpClient http, build_client(config));
      TQ_CHECK(complete_part(http));
      TQ_CHECK(verify_and_promote());
    }
    report(Completed);
    return DownloadOutcome{.model_id = entry_.id,
                           .path = destination_,
                           .sha256 = entry_.sha256,
                           .bytes_downloaded = bytes_written_,
                           .resumed_from = progress_.resumed_from,
                           .size_bytes = progress_.downloaded_bytes,
                           .already_present = present};
  }

 private:
  TqResult<void> create_folder() const {
    std::error_code error;
    if (destination_.has_parent_path()) fs::create_directories(destination_.parent_path(), error);
    if (error) return storage_failure("failed to create model directory", destination_.parent_path(), error);
    return {};
  }

  /// Whether the right file is there already. A wrong one is removed.
  TqResult<bool> keep_valid_destination() {
    std::error_code missing;
    if (!fs::is_regular_file(destination_, missing)) return false;
    TQ_TRY(const bool valid, verify_file_sha256(destination_, entry_.sha256));
    if (!valid) {
      discard(destination_);
      return false;
    }
    TQ_TRY(const std::uint64_t size, existing_file_len(destination_));
    start_at(size);
    progress_.total_bytes = size;
    return true;
  }

  TqResult<HttpClient> build_client(const DownloadConfig& config) const {
    auto http = tq_security::build_pqc_http_client({.connect_timeout = config.connect_timeout,
                                                    .stall_timeout = config.stall_timeout,
                                                    .user_agent = config.user_agent,
                                                    .follow_redirects = true,
                                                    .no_proxy = tq_security::is_loopback_host(entry_.download_url)});
    if (!http) return fail(TqError::ModelValidation, "failed to construct HTTP client: " + http.error().message);
    return std::move(*http);
  }

  TqResult<void> complete_part(const HttpClient& http) {
    TQ_TRY(const std::uint64_t offset, existing_file_len(part_));
    TQ_TRY(HttpResponse response, request_from(http, offset));
    if (response.status() == kRangeNotSatisfiable && offset > 0) {
      // The server has nothing beyond what we hold: that is either all of the file, or not this file.
      TQ_TRY(const bool complete, verify_file_sha256(part_, entry_.sha256));
      if (complete) return {};
      discard(part_);
      TQ_TRY(response, request_from(http, 0));
    }
    TQ_TRY(const FileDescriptor file, open_part_for(response));
    return receive(response, file);
  }

  TqResult<HttpResponse> request_from(const HttpClient& http, std::uint64_t offset) {
    start_at(offset);
    report(Starting);
    tq_security::HttpRequest request{.url = entry_.download_url};
    if (offset > 0) request.headers.emplace_back("Range", std::format("bytes={}-", offset));

    auto response = http.send(std::move(request), stop_);
    if (response) return std::move(*response);
    const HttpError& error = response.error();
    if (error.kind == HttpError::Cancelled || error.kind == HttpError::Timeout) return interrupted(error);
    return failed(std::format("HTTP request failed for model '{}': {}", entry_.id, error.message));
  }

  TqResult<FileDescriptor> open_part_for(const HttpResponse& response) {
    if (response.status() == kWholeFile) return begin_part(response);
    if (response.status() == kPartialContent) return resume_part(response);
    return failed(std::format("unexpected HTTP status {} downloading '{}'",
                              tq_security::status_with_reason(response.status()), entry_.id));
  }

  TqResult<FileDescriptor> begin_part(const HttpResponse& response) {
    start_at(0);
    progress_.total_bytes = response.content_length();
    auto file = FileDescriptor::open(part_, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (!file) return storage_failure("failed to create", part_, file.error());
    return std::move(*file);
  }

  TqResult<FileDescriptor> resume_part(const HttpResponse& response) {
    const std::uint64_t offset = progress_.resumed_from;
    if (const auto range = response.header("Content-Range").and_then(parse_content_range)) {
      progress_.total_bytes = range->total;
      if (range->start != offset) {
        return failed(std::format("server Content-Range start {} did not match requested offset {} for '{}'",
                                  range->start, offset, entry_.id));
      }
    }
    if (const auto length = response.content_length(); length && !progress_.total_bytes) {
      progress_.total_bytes = offset + std::min(*length, UINT64_MAX - offset);
    }
    auto file = FileDescriptor::open(part_, O_WRONLY | O_CREAT | O_APPEND, 0666);
    if (!file) return storage_failure("failed to open", part_, file.error(), "for Range append");
    return std::move(*file);
  }

  TqResult<void> receive(HttpResponse& response, const FileDescriptor& file) {
    while (true) {
      const auto chunk = response.next_chunk();
      if (!chunk) return interrupted(chunk.error());
      if (chunk->empty()) break;
      if (const auto written = file.write_all(*chunk); !written) {
        return storage_failure("failed writing chunk to", part_, written.error());
      }
      bytes_written_ += chunk->size();
      progress_.downloaded_bytes += chunk->size();
      report(Downloading);
    }
    if (const auto synced = file.sync(); !synced) return storage_failure("failed syncing", part_, synced.error());
    return {};
  }

  TqResult<void> verify_and_promote() {
    TQ_TRY(progress_.downloaded_bytes, existing_file_len(part_));
    progress_.total_bytes = progress_.downloaded_bytes;
    report(Verifying);
    TQ_TRY(const bool valid, verify_file_sha256(part_, entry_.sha256));
    if (valid) return promote("failed to promote", part_, destination_);
    discard(part_);
    return failed(std::format("SHA-256 verification failed for model '{}': expected {}", entry_.id, entry_.sha256));
  }

  void start_at(std::uint64_t offset) { progress_.resumed_from = progress_.downloaded_bytes = offset; }

  void report(DownloadPhase phase) {
    progress_.phase = phase;
    if (on_progress_) on_progress_(progress_);
  }

  std::unexpected<TqError> interrupted(const HttpError& error) {
    if (error.kind == HttpError::Cancelled) return cancelled();
    return failed(std::format("stream error downloading '{}': {}", entry_.id, error.message));
  }

  std::unexpected<TqError> cancelled() {
    report(Cancelled);
    return fail(TqError::ModelValidation, std::format("download cancelled for model '{}'", entry_.id));
  }

  std::unexpected<TqError> failed(std::string message) {
    report(Failed);
    return fail(TqError::ModelValidation, std::move(message));
  }

  const ModelManifestEntry& entry_;
  const fs::path& destination_;
  const fs::path part_ = part_path_for(destination_);
  const ProgressObserver& on_progress_;
  const std::stop_token stop_;
  DownloadProgress progress_{.model_id = entry_.id};
  std::uint64_t bytes_written_ = 0;
};

}  // namespace

DownloadConfig DownloadConfig::online() {
  return {.user_agent = "Tarnwick/0.1.5",
          .connect_timeout = std::chrono::seconds(15),
          .stall_timeout = std::chrono::seconds(60),
          .allow_network = true};
}

TqResult<DownloadOutcome> ModelDownloader::download_to_path(const ModelManifestEntry& entry,
                                                            const fs::path& destination,
                                                            const ProgressObserver& on_progress,
                                                            std::stop_token stop) const {
  if (!config_.allow_network) return fail(TqError::AirGappedViolation);
  TQ_CHECK(validate_download_url(entry.download_url));
  TQ_CHECK(validate_sha256_format(entry.sha256));
  if (entry.sha256 == catalog::kPlaceholderSha256) {
    return fail(TqError::ModelValidation,
                std::format("model '{}' has no published SHA-256 digest and cannot be downloaded", entry.id));
  }
  return Download(entry, destination, on_progress, std::move(stop)).run(config_);
}

TqResult<InstalledModelRecord> ModelDownloader::download_and_register(ModelRegistry& registry,
                                                                      const ModelManifestEntry& entry,
                                                                      const ProgressObserver& on_progress,
                                                                      std::stop_token stop) const {
  TQ_TRY(const DownloadOutcome outcome,
         download_to_path(entry, registry.model_path_for_entry(entry), on_progress, std::move(stop)));
  auto record = InstalledModelRecord::from_manifest(entry, outcome.path, outcome.size_bytes);
  TQ_CHECK(registry.register_installed(record));
  return record;
}

}  // namespace tq_models
