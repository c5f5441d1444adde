#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tq_base/files.hpp"

namespace tq_test {

/// The source tree, for fixtures and for the npm packages.
std::filesystem::path checkout_path();

/// A program of this build's bin folder.
std::filesystem::path built_program(std::string_view name);

/// A folder for one test, removed with it.
class TempDir {
 public:
  TempDir();

  const std::filesystem::path& path() const { return directory_.path(); }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path() / name; }

  /// Also makes the folders on the way. Gives the file's whole path.
  std::filesystem::path write(const std::filesystem::path& name, std::string_view bytes, unsigned mode = 0600) const;
  /// An executable shell script.
  std::filesystem::path write_script(const std::filesystem::path& name, std::string_view body) const;

 private:
  tq_base::TemporaryDirectory directory_;
};

/// Sets a variable, or removes it, until the end of the scope.
class ScopedVariable {
 public:
  ScopedVariable(std::string name, const std::optional<std::string>& value);
  ScopedVariable(const ScopedVariable&) = delete;
  ~ScopedVariable();

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

/// The cache folder of the user who runs the tests, as it was before `isolate_from_user`: for what is costly to make
/// again, such as models.
std::filesystem::path user_cache_folder();

/// Gives this process an empty home folder, and cuts it off from the user's display, buses, sound server and proxy.
/// Every test and benchmark program begins with it.
[[nodiscard]] TempDir isolate_from_user();

}  // namespace tq_test
