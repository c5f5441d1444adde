#include "tq_test/sandbox.hpp"

#include <cstdlib>

#include "tq_base/environment.hpp"
#include "tq_test/check.hpp"

namespace tq_test {
namespace {

namespace fs = std::filesystem;

fs::path& users_cache() {
  static fs::path folder;
  return folder;
}

void set_variable(const std::string& name, const std::optional<std::string>& value) {
  value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
}

}  // namespace

fs::path checkout_path() { return TQ_CHECKOUT; }

fs::path built_program(std::string_view name) {
  return tq_base::executable_path().parent_path().parent_path() / "bin" / name;
}

TempDir::TempDir() : directory_(must(tq_base::TemporaryDirectory::create("tq-test-"))) {}

fs::path TempDir::write(const fs::path& name, std::string_view bytes, unsigned mode) const {
  const fs::path file = path() / name;
  fs::create_directories(file.parent_path());
  must(tq_base::write_file(file, bytes, mode));
  return file;
}

fs::path TempDir::write_script(const fs::path& name, std::string_view body) const {
  return write(name, "#!/bin/sh\n" + std::string(body) + "\n", 0700);
}

ScopedVariable::ScopedVariable(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)), previous_(tq_base::environment_variable(name_.c_str())) {
  set_variable(name_, value);
}

ScopedVariable::~ScopedVariable() { set_variable(name_, previous_); }

fs::path user_cache_folder() { return users_cache(); }

TempDir isolate_from_user() {
  const auto cache = tq_base::environment_variable("XDG_CACHE_HOME");
  users_cache() = cache && !cache->empty() ? fs::path(*cache)
                                           : fs::path(tq_base::environment_variable("HOME").value_or("/")) / ".cache";
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP",
                           "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "PULSE_SERVER", "XDG_DATA_HOME",
                           "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "TARNWICK_DB_KEY", "http_proxy",
                           "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    ::unsetenv(name);
  }
  TempDir home;
  set_variable("HOME", home.path().string());
  set_variable("XDG_RUNTIME_DIR", home.path().string());
  return home;
}

}  // namespace tq_test
