#pragma once

#include "tq_types/error.hpp"
#include "tq_types/personalization.hpp"

namespace tq_types {

inline constexpr std::uint32_t kTeamBundleSchemaVersion = 1;

/// Personalization as a team shares it.
struct TeamBundle {
  std::uint32_t schema_version = kTeamBundleSchemaVersion;
  std::string bundle_name;
  tq_base::Timestamp exported_at;
  std::vector<ToneProfile> tone_profiles;
  std::vector<DictionaryEntry> dictionary_entries;
  std::vector<Snippet> snippets;
  std::vector<WritingStyleProfile> writing_styles;

  bool operator==(const TeamBundle&) const = default;
  TQ_JSON_RECORD(TeamBundle, schema_version, bundle_name, exported_at, tone_profiles, dictionary_entries, snippets,
                 writing_styles)
};

/// Refuses, as `Validation`, another schema version, a blank name, and any text that looks like a credential. The
/// error names the marker that was found, never the secret.
TqResult<void> validate_team_bundle(const TeamBundle& bundle);

}  // namespace tq_types
