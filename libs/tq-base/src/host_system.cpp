#include "tq_base/host_system.hpp"

#include <algorithm>
#include <system_error>
#include <vector>

#include "tq_base/environment.hpp"

namespace tq_base {
namespace {

namespace fs = std::filesystem;

/// The Linux limit, so that a loop of links ends.
constexpr int kMaxLinks = 40;

fs::path in_our_view(const fs::path& host, const fs::path& path) {
  const auto top = std::next(path.begin());
  const bool replaced = top != path.end() && (*top == "usr" || *top == "etc");
  return replaced ? host / path.relative_path() : path;
}

}  // namespace

std::optional<fs::path> host_system() {
  const auto folder = environment_variable("QUELVO_HOST_SYSTEM");
  std::error_code ignored;
  if (!folder || !fs::path(*folder).is_absolute() || !fs::is_directory(*folder, ignored)) return std::nullopt;
  return fs::path(*folder);
}

fs::path from_users_view(const fs::path& path) {
  const auto host = host_system();
  if (!host || !path.is_absolute()) return path;
  // Parts still to walk, the next one last.
  const fs::path relative = path.relative_path();
  std::vector<fs::path> left(relative.begin(), relative.end());
  std::ranges::reverse(left);
  fs::path walked = "/";
  int links = 0;
  while (!left.empty()) {
    const fs::path part = std::move(left.back());
    left.pop_back();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      walked = walked.parent_path();
      continue;
    }
    const fs::path next = walked / part;
    std::error_code failed;
    const fs::path target = fs::read_symlink(in_our_view(*host, next), failed);
    if (failed || ++links > kMaxLinks) {
      walked = next;
      continue;
    }
    if (target.is_absolute()) walked = "/";
    const fs::path further = target.relative_path();
    const auto first = left.insert(left.end(), further.begin(), further.end());
    std::reverse(first, left.end());
  }
  return in_our_view(*host, walked);
}

}  // namespace tq_base
