#pragma once

#include <cstdint>
#include <string_view>

#include "tq_storage/connection.hpp"
#include "tq_types/team_bundle.hpp"

namespace tq_storage {

/// The lengths of a bundle's lists: an item merged into a stored one counts like a new one.
struct BundleImportCounts {
  std::uint64_t tone_profiles = 0;
  std::uint64_t dictionary_entries = 0;
  std::uint64_t snippets = 0;
  std::uint64_t writing_styles = 0;

  bool operator==(const BundleImportCounts&) const = default;
  TQ_JSON_RECORD(BundleImportCounts, tone_profiles, dictionary_entries, snippets, writing_styles)
};

/// All personalization, unless `validate_team_bundle` refuses it.
TqResult<tq_types::TeamBundle> export_team_bundle(Connection& db, std::string_view bundle_name);

/// Validates, then merges all of the bundle or none of it. Nothing is deleted.
TqResult<BundleImportCounts> import_team_bundle(Connection& db, const tq_types::TeamBundle& bundle);

}  // namespace tq_storage
