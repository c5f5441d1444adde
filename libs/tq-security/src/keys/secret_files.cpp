#include "keys/secret_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include "tq_base/uuid.hpp"

namespace tq_security {

namespace fs = std::filesystem;

std::unexpected<tq_types::TqError> storage_failure(std::string_view what, std::error_code cause) {
  return tq_types::fail(tq_types::TqError::Storage, std::string(what) + ": " + cause.message());
}

tq_base::IoResult<bool> is_present(const fs::path& path) {
  // A link to a disk that is not mounted just now counts as present.
  struct stat status{};
  if (::lstat(path.c_str(), &status) == 0) return true;
  if (errno == ENOENT) return false;
  return tq_base::last_os_error();
}

tq_base::IoResult<void> make_private_folder(const fs::path& folder) {
  if (folder.empty()) return {};
  std::error_code error;
  const bool is_new = fs::create_directories(folder, error);
  if (error) return std::unexpected(error);
  fs::permissions(folder, fs::perms::owner_all, error);
  if (is_new) static_cast<void>(tq_base::sync_directory(folder.parent_path()));
  return {};
}

tq_types::TqResult<void> write_secret_file_0600(const fs::path& path, std::string_view bytes) {
  const auto file = tq_base::FileDescriptor::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!file) return storage_failure("failed to create secret file", file.error());
  if (const auto done = file->write_all(bytes); !done)
    return storage_failure("failed to write secret file", done.error());
  if (const auto done = file->sync(); !done) return storage_failure("failed to sync secret file", done.error());
  if (::fchmod(file->number(), 0600) != 0) {
    return storage_failure("failed to lock file permissions", tq_base::last_os_error().error());
  }
  return {};
}

fs::path temporary_name(fs::path path, std::string_view label) {
  return path.replace_extension(std::string(label) + "." + tq_base::Uuid::random().to_string() + ".tmp");
}

}  // namespace tq_security
