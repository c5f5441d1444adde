#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tq_app_context {

inline constexpr char kScheme[] = "quelvo";
inline constexpr char kEntryUrl[] = "quelvo://hub/index.html";

/// Whether the address lies in the application's origin, the only one that the page may show.
bool is_application_url(std::string_view url);

struct ServedAsset {
  std::string body;
  std::string content_type;
  /// Every document has one.
  std::optional<std::string> content_security_policy;
};

/// Expands the asset at a percent-encoded path. A path that names none gives the entry document, so there is nothing
/// only when the program itself is damaged. Safe from any thread.
std::optional<ServedAsset> serve_asset(std::string_view path);

}  // namespace tq_app_context
