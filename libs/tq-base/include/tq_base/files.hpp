#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "tq_base/result.hpp"

namespace tq_base {

template <class T>
using IoResult = Result<T, std::error_code>;

/// `errno` as the error of a result.
std::unexpected<std::error_code> last_os_error();

/// Owns a file descriptor. A negative number stands for none.
class FileDescriptor {
 public:
  explicit FileDescriptor(int number = -1) : number_(number) {}
  FileDescriptor(FileDescriptor&& other) noexcept : number_(std::exchange(other.number_, -1)) {}
  FileDescriptor& operator=(FileDescriptor other) noexcept {
    std::swap(number_, other.number_);
    return *this;
  }
  ~FileDescriptor();

  /// `open(2)`, never inherited by a child.
  static IoResult<FileDescriptor> open(const std::filesystem::path& path, int flags, unsigned mode = 0600);

  int number() const { return number_; }
  bool is_open() const { return number_ >= 0; }

  IoResult<void> write_all(std::string_view bytes) const;
  IoResult<void> sync() const;

 private:
  int number_;
};

IoResult<std::string> read_file(const std::filesystem::path& path);

/// Creates or truncates. For a file that must survive a crash, use `replace_file`.
IoResult<void> write_file(const std::filesystem::path& path, std::string_view bytes, unsigned mode = 0600);

/// Writes beside `path`, syncs and renames: whatever happens, a reader finds the old bytes or the new.
IoResult<void> replace_file(const std::filesystem::path& path, std::string_view bytes, unsigned mode = 0600);

/// Makes a rename or a new entry in `folder` survive a power cut.
IoResult<void> sync_directory(const std::filesystem::path& folder);

/// A fresh, randomly named folder in the temporary folder that only the user can enter. It goes with all it holds.
class TemporaryDirectory {
 public:
  static IoResult<TemporaryDirectory> create(std::string_view name_prefix);
  TemporaryDirectory(TemporaryDirectory&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  TemporaryDirectory& operator=(TemporaryDirectory other) noexcept {
    path_.swap(other.path_);
    return *this;
  }
  ~TemporaryDirectory();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit TemporaryDirectory(std::filesystem::path path) : path_(std::move(path)) {}

  std::filesystem::path path_;
};

}  // namespace tq_base
