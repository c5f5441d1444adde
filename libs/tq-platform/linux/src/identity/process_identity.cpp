#include "identity/process_identity.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <format>

#include "tq_base/files.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"

namespace tq_platform::identity {
namespace {

namespace fs = std::filesystem;

std::string contents_of(const fs::path& file) { return tq_base::read_file(file).value_or(""); }

std::string without_escapes(std::string_view name) { return tq_base::replace_all(name, "\\x2d", "-"); }

}  // namespace

std::string application_id_in_cgroup(std::string_view path) {
  path = tq_base::trim(path);
  std::string_view unit = path.substr(path.rfind('/') + 1);
  if (!unit.starts_with("app-")) return {};
  unit.remove_prefix(4);
  // app[-<launcher>]-<id>-<random>.scope, or app[-<launcher>]-<id>[@<random>].service; a dash within a name is escaped.
  if (unit.ends_with(".scope")) {
    unit.remove_suffix(6);
    const std::size_t random = unit.rfind('-');
    if (random == std::string_view::npos) return {};
    unit = unit.substr(0, random);
  } else if (unit.ends_with(".service")) {
    unit.remove_suffix(8);
    unit = unit.substr(0, unit.find('@'));
  } else {
    return {};
  }
  if (const std::size_t launcher = unit.find('-'); launcher != std::string_view::npos) unit.remove_prefix(launcher + 1);
  return without_escapes(unit);
}

std::optional<std::int32_t> innermost_process_id_in(std::string_view status) {
  for (const std::string_view line : tq_base::split_lines(status)) {
    if (!line.starts_with("NSpid:")) continue;
    const auto numbers = tq_base::split_whitespace(line.substr(6));
    if (numbers.empty()) return std::nullopt;
    std::int32_t number = 0;
    const auto last = numbers.back();
    if (std::from_chars(last.data(), last.data() + last.size(), number).ec != std::errc{}) return std::nullopt;
    return number;
  }
  return std::nullopt;
}

bool is_this_process_or_its_descendant(std::int32_t process) {
  // Deeper than any sandbox's chain of launchers, and short of a loop that a reused number could make.
  constexpr int deepest = 32;
  const std::int32_t self = getpid();
  for (int depth = 0; depth < deepest && process > 1; ++depth) {
    if (process == self) return true;
    const std::string status = contents_of(std::format("/proc/{}/status", process));
    const auto lines = tq_base::split_lines(status);
    const auto line = std::ranges::find_if(lines, [](std::string_view each) { return each.starts_with("PPid:"); });
    if (line == lines.end()) return false;
    const std::string_view number = tq_base::trim(line->substr(5));
    if (std::from_chars(number.data(), number.data() + number.size(), process).ec != std::errc{}) return false;
  }
  return false;
}

std::optional<std::int32_t> own_process_id(std::int32_t process) {
  if (process <= 0) return std::nullopt;
  return innermost_process_id_in(contents_of(std::format("/proc/{}/status", process)));
}

std::string flatpak_id_in(std::string_view flatpak_info) {
  bool in_application = false;
  for (const std::string_view raw : tq_base::split_lines(flatpak_info)) {
    const std::string_view line = tq_base::trim(raw);
    if (line.starts_with('[')) {
      in_application = line == "[Application]";
    } else if (in_application && line.starts_with("name=")) {
      return std::string(tq_base::trim(line.substr(5)));
    }
  }
  return {};
}

std::string program_name_of(std::int32_t process) {
  if (process <= 0) return {};
  const fs::path folder = std::format("/proc/{}", process);
  if (auto id = flatpak_id_in(contents_of(folder / "root/.flatpak-info")); !id.empty()) return id;
  // The unified hierarchy's line is the last, and the only one on a current system.
  const std::string cgroup_file = contents_of(folder / "cgroup");
  const auto cgroups = tq_base::split_lines(cgroup_file);
  if (!cgroups.empty()) {
    if (auto id = application_id_in_cgroup(cgroups.back()); !id.empty()) return id;
  }
  std::error_code error;
  if (const auto executable = fs::read_symlink(folder / "exe", error); !error) return executable.filename().string();
  return std::string(tq_base::trim(contents_of(folder / "comm")));
}

}  // namespace tq_platform::identity
