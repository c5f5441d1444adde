#include "tq_models/registry.hpp"

#include <fcntl.h>

#include <algorithm>

#include "model_files.hpp"
#include "tq_base/ascii.hpp"
#include "tq_base/owned.hpp"
#include "tq_base/unicode.hpp"

namespace tq_models {
namespace {

namespace fs = std::filesystem;
using tq_base::enum_name;
using tq_types::fail;
using tq_types::ModelRole;
using tq_types::TqError;
using tq_types::TqResult;

constexpr std::string_view kModelsFolder = "models";

/// One path component that cannot lead out of its folder. It may be empty.
std::string sanitize_segment(std::string_view text) {
  std::string segment;
  for (const char32_t c : tq_base::decode_utf8(text)) {
    const bool safe = tq_base::ascii::is_alphanumeric(c) || c == '-' || c == '.' || c == '_';
    segment += safe ? static_cast<char>(c) : '_';
  }
  segment.erase(segment.find_last_not_of('.') + 1);
  return segment.erase(0, segment.find_first_not_of('.'));
}

std::string_view last_path_segment(const tq_base::Url& url) {
  const std::string_view path = url.path();
  return path.starts_with('/') ? path.substr(path.rfind('/') + 1) : "";
}

bool is_strictly_inside(const fs::path& path, const fs::path& folder) {
  const auto [in_path, in_folder] = std::ranges::mismatch(path, folder);
  return in_folder == folder.end() && in_path != path.end();
}

TqResult<void> remove_path_if_exists(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error == std::errc::no_such_file_or_directory) return {};
  if (error) return storage_failure("failed to inspect", path, error);

  fs::remove_all(path, error);
  if (!error) return {};
  return storage_failure(fs::is_directory(status) ? "failed to remove model directory" : "failed to remove model file",
                         path, error);
}

/// The files beside a model that are named after it: copies made from it, and their checks.
TqResult<void> remove_files_made_from(const fs::path& model) {
  const std::string prefix = model.filename().string() + ".";
  std::error_code error;
  std::vector<fs::path> made;
  for (const auto& entry : fs::directory_iterator(model.parent_path(), error)) {
    if (entry.path().filename().string().starts_with(prefix)) made.push_back(entry.path());
  }
  for (const fs::path& path : made) TQ_CHECK(remove_path_if_exists(path));
  return {};
}

tq_base::IoResult<void> write_and_sync(const fs::path& path, std::string_view bytes) {
  TQ_TRY(const auto file, tq_base::FileDescriptor::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666));
  TQ_CHECK(file.write_all(bytes));
  return file.sync();
}

TqResult<std::string> serialize(const RegistryState& state) {
  // The writer would put U+FFFD in such a path, and the record would name a file that does not exist.
  const auto has_valid_path = [](const auto& model) { return tq_base::is_valid_utf8(model.second.local_path); };
  if (!std::ranges::all_of(state.models, has_valid_path)) {
    return fail(TqError::Storage, "failed to serialize model registry: path contains invalid UTF-8 characters");
  }
  return tq_base::to_json(state).dump_pretty();
}

}  // namespace

fs::path part_path_for(const fs::path& path) { return path.string() + ".part"; }

InstalledModelRecord InstalledModelRecord::from_manifest(const tq_types::ModelManifestEntry& entry,
                                                         const fs::path& local_path, std::uint64_t size_bytes,
                                                         tq_base::Timestamp installed_at) {
  return {.model_id = entry.id,
          .display_name = entry.display_name,
          .role = entry.role,
          .engine = entry.engine,
          .version = entry.version,
          .license_spdx = entry.license_spdx,
          .local_path = local_path.string(),
          .sha256 = entry.sha256,
          .size_bytes = size_bytes,
          .installed_at = installed_at};
}

ModelRegistry::ModelRegistry(const fs::path& root) : root_(root), registry_path_(root / "installed_models.json") {}

TqResult<ModelRegistry> ModelRegistry::open(const fs::path& root) {
  std::error_code error;
  fs::create_directories(root, error);
  if (error) return storage_failure("failed to create model registry root", root, error);

  ModelRegistry registry(root);
  const auto text = tq_base::read_file(registry.registry_path_);
  if (!text && text.error() == std::errc::no_such_file_or_directory) return registry;
  if (!text) return storage_failure("failed to read", registry.registry_path_, text.error());

  auto state = tq_base::from_json_text<RegistryState>(*text);
  if (!state) {
    return fail(TqError::Storage,
                std::format("failed to parse '{}': {}", registry.registry_path_.string(), state.error().message));
  }
  registry.state_ = std::move(*state);
  return registry;
}

const InstalledModelRecord* ModelRegistry::get(std::string_view model_id) const {
  const auto found = state_.models.find(model_id);
  return found == state_.models.end() ? nullptr : &found->second;
}

std::optional<std::string> ModelRegistry::active_model_id(ModelRole role) const {
  const auto found = state_.active_by_role.find(enum_name(role));
  return found == state_.active_by_role.end() ? std::nullopt : std::optional(found->second);
}

const InstalledModelRecord* ModelRegistry::active_model(ModelRole role) const {
  const auto model_id = active_model_id(role);
  return model_id ? get(*model_id) : nullptr;
}

std::vector<const InstalledModelRecord*> ModelRegistry::list_by_role(ModelRole role) const {
  std::vector<const InstalledModelRecord*> records;
  for (const auto& [id, record] : state_.models) {
    if (record.role == role) records.push_back(&record);
  }
  return records;
}

fs::path ModelRegistry::model_path_for_entry(const tq_types::ModelManifestEntry& entry) const {
  std::string folder = sanitize_segment(entry.id);
  if (folder.empty()) folder = "model";
  std::string file = sanitize_segment(last_path_segment(entry.download_url));
  if (file.empty()) file = folder + ".bin";
  return root_ / kModelsFolder / folder / file;
}

TqResult<void> ModelRegistry::set_active_model(ModelRole role, std::string_view model_id) {
  const InstalledModelRecord* record = get(model_id);
  if (!record) {
    return fail(TqError::ModelValidation, std::format("cannot activate model '{}': model is not installed", model_id));
  }
  if (record->role != role) {
    return fail(TqError::ModelValidation,
                std::format("cannot activate model '{}' for role '{}': installed model has role '{}'", model_id,
                            enum_name(role), enum_name(record->role)));
  }
  state_.active_by_role[std::string(enum_name(role))] = model_id;
  return save();
}

TqResult<void> ModelRegistry::register_installed(InstalledModelRecord record) {
  InstalledModelRecord& slot = state_.models[record.model_id];
  slot = std::move(record);
  return save();
}

TqResult<std::optional<InstalledModelRecord>> ModelRegistry::delete_model(std::string_view model_id) {
  const auto found = state_.models.find(model_id);
  if (found == state_.models.end()) return std::nullopt;
  // Copies, since `model_id` may point into the record.
  const auto [key, record] = *found;

  const fs::path file = record.local_path;
  TQ_CHECK(remove_path_if_exists(file));
  TQ_CHECK(remove_path_if_exists(part_path_for(file)));
  TQ_CHECK(remove_files_made_from(file));
  std::error_code still_holds_files;
  if (is_strictly_inside(file.parent_path(), root_ / kModelsFolder)) fs::remove(file.parent_path(), still_holds_files);

  state_.models.erase(found);
  std::erase_if(state_.active_by_role, [&](const auto& active) { return active.second == key; });
  TQ_CHECK(save());
  return record;
}

TqResult<void> ModelRegistry::save() const {
  std::error_code error;
  fs::create_directories(root_, error);
  if (error) return storage_failure("failed to ensure registry parent", root_, error);
  TQ_TRY(const std::string text, serialize(state_));

  const fs::path temporary = registry_path_.string() + ".tmp";
  const tq_base::ScopeExit remove_temporary([&] { fs::remove(temporary, error); });
  if (const auto written = write_and_sync(temporary, text); !written) {
    return storage_failure("failed to write temporary registry", temporary, written.error());
  }
  return promote("failed to atomically promote", temporary, registry_path_);
}

}  // namespace tq_models
