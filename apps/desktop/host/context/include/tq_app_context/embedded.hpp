#pragma once

#include <span>
#include <string_view>

/// What the build compiles into the program, so that no part of the Hub is read from disk.
namespace tq_app_context {

struct EmbeddedAsset {
  /// The path in its address, such as "/index.html".
  std::string_view key;
  std::string_view brotli;
  std::size_t plain_size_in_bytes = 0;
  /// As a source of the content security policy. Empty unless it is a script.
  std::string_view script_hash;
};

std::span<const EmbeddedAsset> embedded_assets();

/// Defines `window.__QUELVO__`.
std::string_view bridge_script();

}  // namespace tq_app_context
