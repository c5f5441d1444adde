#pragma once

#include <string_view>

// Stored files and key-store items depend on these: they never change.
namespace tq_types {

/// Also the service under which API keys are filed.
inline constexpr std::string_view kBundleIdentifier = "app.quelvo.desktop";
/// The name of Quelvo's desktop entry, by which the desktop's portals know it. Not the bundle identifier: KDE takes a
/// name that ends in ".desktop" for an entry whose shortcuts start a program, and never signals their presses.
inline constexpr std::string_view kDesktopEntryId = "app.quelvo.Quelvo";
/// The key stores' default service.
inline constexpr std::string_view kLegacyBundleIdentifier = "app.tarnwick.desktop";

inline constexpr std::string_view kDatabaseFileName = "quelvo.db";

}  // namespace tq_types
