#include "tq_base/environment.hpp"

#include <cstdlib>

namespace tq_base {

std::string_view product_version() { return TQ_VERSION; }

std::optional<std::string> environment_variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

const std::filesystem::path& executable_path() {
  static const std::filesystem::path path = [] {
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored);
  }();
  return path;
}

}  // namespace tq_base
