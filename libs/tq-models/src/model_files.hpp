#pragma once

#include <filesystem>
#include <format>
#include <string_view>
#include <system_error>

#include "tq_base/files.hpp"
#include "tq_types/error.hpp"

namespace tq_models {

/// "failed to read '/some/file': Permission denied", or with `purpose` "… '/some/file' for appending: …".
inline std::unexpected<tq_types::TqError> storage_failure(std::string_view what, const std::filesystem::path& path,
                                                          std::error_code cause, std::string_view purpose = {}) {
  return tq_types::fail(tq_types::TqError::Storage, std::format("{} '{}'{}{}: {}", what, path.string(),
                                                                purpose.empty() ? "" : " ", purpose, cause.message()));
}

/// Renames, so that the new name survives a power cut. `what` begins the error's text.
inline tq_types::TqResult<void> promote(std::string_view what, const std::filesystem::path& from,
                                        const std::filesystem::path& to) {
  std::error_code error;
  std::filesystem::rename(from, to, error);
  if (error) return storage_failure(what, from, error, std::format("-> '{}'", to.string()));
  // The file is in place by now, and some file systems cannot sync a folder: that is no failure.
  static_cast<void>(tq_base::sync_directory(to.parent_path()));
  return {};
}

}  // namespace tq_models
