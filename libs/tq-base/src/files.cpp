#include "tq_base/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

#include "tq_base/owned.hpp"

namespace tq_base {

namespace fs = std::filesystem;

std::unexpected<std::error_code> last_os_error() {
  return std::unexpected(std::error_code(errno, std::generic_category()));
}

FileDescriptor::~FileDescriptor() {
  if (is_open()) ::close(number_);
}

IoResult<FileDescriptor> FileDescriptor::open(const fs::path& path, int flags, unsigned mode) {
  const int number = TEMP_FAILURE_RETRY(::open(path.c_str(), flags | O_CLOEXEC, mode));
  if (number < 0) return last_os_error();
  return FileDescriptor(number);
}

IoResult<void> FileDescriptor::write_all(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t written = TEMP_FAILURE_RETRY(::write(number_, bytes.data(), bytes.size()));
    if (written < 0) return last_os_error();
    bytes.remove_prefix(written);
  }
  return {};
}

IoResult<void> FileDescriptor::sync() const {
  if (::fsync(number_) != 0) return last_os_error();
  return {};
}

IoResult<std::string> read_file(const fs::path& path) {
  TQ_TRY(const auto file, FileDescriptor::open(path, O_RDONLY));
  std::string bytes;
  std::array<char, 32 * 1024> block;
  while (const ssize_t count = TEMP_FAILURE_RETRY(::read(file.number(), block.data(), block.size()))) {
    if (count < 0) return last_os_error();
    bytes.append(block.data(), count);
  }
  return bytes;
}

IoResult<void> write_file(const fs::path& path, std::string_view bytes, unsigned mode) {
  TQ_TRY(const auto file, FileDescriptor::open(path, O_WRONLY | O_CREAT | O_TRUNC, mode));
  return file.write_all(bytes);
}

IoResult<void> replace_file(const fs::path& path, std::string_view bytes, unsigned mode) {
  // A name of its own, so that two writers never mix their bytes.
  std::string beside = path.string() + ".XXXXXX.tmp";
  const FileDescriptor file(::mkostemps(beside.data(), 4, O_CLOEXEC));
  if (!file.is_open()) return last_os_error();
  ScopeExit remove_beside([&] { ::unlink(beside.c_str()); });

  if (::fchmod(file.number(), mode) != 0) return last_os_error();
  TQ_CHECK(file.write_all(bytes));
  TQ_CHECK(file.sync());
  if (::rename(beside.c_str(), path.c_str()) != 0) return last_os_error();
  remove_beside.dismiss();
  // The file is replaced by now, and some file systems cannot sync a folder: that is no failure.
  static_cast<void>(sync_directory(path.parent_path()));
  return {};
}

IoResult<void> sync_directory(const fs::path& folder) {
  TQ_TRY(const auto directory, FileDescriptor::open(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY));
  return directory.sync();
}

IoResult<TemporaryDirectory> TemporaryDirectory::create(std::string_view name_prefix) {
  std::error_code error;
  std::string path = (fs::temp_directory_path(error) / name_prefix).string() + "XXXXXX";
  if (error) return std::unexpected(error);
  if (!::mkdtemp(path.data())) return last_os_error();
  return TemporaryDirectory(path);
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

}  // namespace tq_base
