#include "shell/autostart.hpp"

#include <format>

#include "tq_base/environment.hpp"
#include "tq_base/files.hpp"
#include "tq_types/identity.hpp"

namespace tq_desktop {
namespace {

namespace fs = std::filesystem;

TqResult<fs::path> entry_path() {
  fs::path config = tq_base::environment_variable("XDG_CONFIG_HOME").value_or("");
  if (!config.is_absolute()) config = fs::path(tq_base::environment_variable("HOME").value_or("")) / ".config";
  if (!config.is_absolute()) return fail(TqError::OsBridge, "failed to find the autostart folder: HOME is not set");
  return config / "autostart" / std::format("{}.desktop", tq_types::kBundleIdentifier);
}

std::unexpected<TqError> failure(std::string_view step, const fs::path& path, std::error_code cause) {
  return fail(TqError::OsBridge,
              std::format("failed to {} autostart entry '{}': {}", step, path.string(), cause.message()));
}

/// A desktop entry is unescaped twice: as a value, and then as a command line.
std::string quoted_for_exec(const fs::path& program) {
  std::string quoted = "\"";
  for (const char c : program.string()) {
    switch (c) {
      case '\\': quoted += R"(\\\\)"; break;
      case '"':
      case '`':
      case '$': quoted += {'\\', '\\', c}; break;
      case '%': quoted += "%%"; break;
      case '\n': quoted += "\\n"; break;
      default: quoted += c;
    }
  }
  return quoted + '"';
}

std::string entry_for(const fs::path& program) {
  return std::format(
      "[Desktop Entry]\nType=Application\nName=Quelvo\nComment=Dictation and meeting notes\nExec={} "
      "{}\nIcon={}\nTerminal=false\n",
      quoted_for_exec(program), kAutostartFlag, tq_types::kBundleIdentifier);
}

}  // namespace

TqResult<bool> XdgAutostart::is_enabled() const {
  TQ_TRY(const auto path, entry_path());
  std::error_code error;
  const bool exists = fs::exists(path, error);
  if (error) return failure("read", path, error);
  return exists;
}

TqResult<bool> XdgAutostart::set_enabled(bool enabled) {
  TQ_TRY(const auto path, entry_path());
  std::error_code error;
  if (!enabled) {
    fs::remove(path, error);
    if (error) return failure("remove", path, error);
    return false;
  }
  fs::create_directories(path.parent_path(), error);
  if (error) return failure("write", path, error);
  if (const auto written = tq_base::replace_file(path, entry_for(program_), 0644); !written) {
    return failure("write", path, written.error());
  }
  return true;
}

}  // namespace tq_desktop
