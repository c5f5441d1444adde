#include "state/hardware.hpp"

#include <sys/statvfs.h>

#include <charconv>

#include "tq_base/files.hpp"
#include "tq_base/unicode.hpp"

namespace tq_desktop {
namespace {

std::uint64_t memory_mb(std::string_view meminfo, std::string_view label) {
  const std::size_t start = meminfo.find(label);
  if (start == meminfo.npos) return 0;
  const std::string_view figure = tq_base::trim_start(meminfo.substr(start + label.size()));
  std::uint64_t kibibytes = 0;
  std::from_chars(figure.begin(), figure.end(), kibibytes);
  return kibibytes / 1024;
}

std::uint64_t free_disk_mb(const std::filesystem::path& folder) {
  struct statvfs disk{};
  return ::statvfs(folder.c_str(), &disk) == 0 ? disk.f_bavail * disk.f_frsize / (1024 * 1024) : 0;
}

}  // namespace

tq_types::HardwareSpecs measure_hardware(const std::filesystem::path& folder) {
  const std::string meminfo = tq_base::read_file("/proc/meminfo").value_or("");
  return {.total_ram_mb = memory_mb(meminfo, "MemTotal:"),
          .available_ram_mb = memory_mb(meminfo, "MemAvailable:"),
          .available_disk_mb = free_disk_mb(folder)};
}

}  // namespace tq_desktop
