#pragma once

#include <filesystem>

#include "state/shell_services.hpp"

namespace tq_desktop {

/// The flag with which the desktop starts Quelvo at login.
inline constexpr std::string_view kAutostartFlag = "--autostart";

/// Launch at login, as an XDG autostart entry.
class XdgAutostart final : public AutostartManager {
 public:
  /// `program` must start Quelvo from the user's desktop session.
  explicit XdgAutostart(std::filesystem::path program) : program_(std::move(program)) {}

  TqResult<bool> is_enabled() const override;
  TqResult<bool> set_enabled(bool enabled) override;

 private:
  const std::filesystem::path program_;
};

}  // namespace tq_desktop
