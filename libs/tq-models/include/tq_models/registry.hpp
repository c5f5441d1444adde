#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tq_base/clock.hpp"
#include "tq_types/error.hpp"
#include "tq_types/models.hpp"

namespace tq_models {

struct InstalledModelRecord {
  std::string model_id;
  std::string display_name;
  tq_types::ModelRole role{};
  tq_types::LocalEngineKind engine{};
  std::string version;
  std::string license_spdx;
  std::string local_path;
  std::string sha256;
  std::uint64_t size_bytes = 0;
  tq_base::Timestamp installed_at;

  static InstalledModelRecord from_manifest(const tq_types::ModelManifestEntry& entry,
                                            const std::filesystem::path& local_path, std::uint64_t size_bytes,
                                            tq_base::Timestamp installed_at = tq_base::system_clock().now());

  bool operator==(const InstalledModelRecord&) const = default;
  TQ_JSON_RECORD(InstalledModelRecord, model_id, display_name, role, engine, version, license_spdx, local_path, sha256,
                 size_bytes, installed_at)
};

/// The document "installed_models.json".
struct RegistryState {
  std::uint32_t schema_version = 1;
  std::map<std::string, InstalledModelRecord, std::less<>> models;
  /// From a role's name to a model's identifier.
  std::map<std::string, std::string, std::less<>> active_by_role;

  TQ_JSON_RECORD(RegistryState, schema_version, models, active_by_role)
};

/// Which models are installed under one root folder, and which is active for each role. It has no lock, and the
/// pointers that it hands out last until its next change. Every change is saved at once; when saving fails, the change
/// stays in memory.
class ModelRegistry {
 public:
  /// Creates the folder, but not the document. Only a document that does not exist counts as empty.
  static tq_types::TqResult<ModelRegistry> open(const std::filesystem::path& root);

  const InstalledModelRecord* get(std::string_view model_id) const;
  std::optional<std::string> active_model_id(tq_types::ModelRole role) const;
  const InstalledModelRecord* active_model(tq_types::ModelRole role) const;
  /// In byte order of their identifiers.
  std::vector<const InstalledModelRecord*> list_by_role(tq_types::ModelRole role) const;

  /// Where the entry's file belongs, whether it is installed or not.
  std::filesystem::path model_path_for_entry(const tq_types::ModelManifestEntry& entry) const;

  tq_types::TqResult<void> set_active_model(tq_types::ModelRole role, std::string_view model_id);
  /// Replaces a record of the same identifier. Activates nothing.
  tq_types::TqResult<void> register_installed(InstalledModelRecord record);
  /// Removes the model's files too: its download, and the files beside it named after it ("ggml-base.bin.*"), which
  /// were made from it. Gives nothing when it was not installed.
  tq_types::TqResult<std::optional<InstalledModelRecord>> delete_model(std::string_view model_id);
  tq_types::TqResult<void> save() const;

 private:
  explicit ModelRegistry(const std::filesystem::path& root);

  std::filesystem::path root_;
  std::filesystem::path registry_path_;
  RegistryState state_;
};

/// Where the download of `path` grows.
std::filesystem::path part_path_for(const std::filesystem::path& path);

}  // namespace tq_models
