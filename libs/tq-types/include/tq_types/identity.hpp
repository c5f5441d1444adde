#pragma once

#include <string_view>

// Stored files and key-store items depend on these: they never change.
namespace tq_types {

/// Also the service under which API keys are filed.
inline constexpr std::string_view kBundleIdentifier = "app.quelvo.desktop";
/// The key stores' default service.
inline constexpr std::string_view kLegacyBundleIdentifier = "app.tarnwick.desktop";

inline constexpr std::string_view kDatabaseFileName = "quelvo.db";

}  // namespace tq_types
