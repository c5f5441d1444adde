#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "tq_types/models.hpp"

/// The local models that the Hub offers. The list is fixed in the program.
namespace tq_models::catalog {

/// Stands where a model's publisher gives no digest. Such a model is listed, but the downloader refuses it.
inline constexpr std::string_view kPlaceholderSha256 =
    "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

/// Always in the same order.
std::vector<tq_types::ModelManifestEntry> default_catalog();

/// The identifier must match byte for byte.
std::optional<tq_types::ModelManifestEntry> find_catalog_model(std::string_view model_id);

}  // namespace tq_models::catalog
