#include "tq_storage/bundle.hpp"

#include "tq_base/clock.hpp"
#include "tq_storage/repos/personalization.hpp"

namespace tq_storage {

using tq_types::TeamBundle;

TqResult<TeamBundle> export_team_bundle(Connection& db, std::string_view bundle_name) {
  TeamBundle bundle{.bundle_name = std::string(bundle_name), .exported_at = tq_base::system_clock().now()};
  TQ_TRY(bundle.tone_profiles, ToneProfilesRepo::list(db));
  TQ_TRY(bundle.dictionary_entries, DictionaryRepo::list(db));
  TQ_TRY(bundle.snippets, SnippetsRepo::list(db));
  TQ_TRY(bundle.writing_styles, WritingStylesRepo::list(db));
  TQ_CHECK(tq_types::validate_team_bundle(bundle));
  return bundle;
}

TqResult<BundleImportCounts> import_team_bundle(Connection& db, const TeamBundle& bundle) {
  TQ_CHECK(tq_types::validate_team_bundle(bundle));
  TQ_TRY(auto transaction, db.begin_immediate());
  for (const auto& profile : bundle.tone_profiles) TQ_CHECK(ToneProfilesRepo::upsert(db, profile));
  for (const auto& entry : bundle.dictionary_entries) TQ_CHECK(DictionaryRepo::upsert(db, entry));
  for (const auto& snippet : bundle.snippets) TQ_CHECK(SnippetsRepo::upsert(db, snippet));
  for (const auto& style : bundle.writing_styles) TQ_CHECK(WritingStylesRepo::upsert(db, style));
  TQ_CHECK(transaction.commit());
  return BundleImportCounts{.tone_profiles = bundle.tone_profiles.size(),
                            .dictionary_entries = bundle.dictionary_entries.size(),
                            .snippets = bundle.snippets.size(),
                            .writing_styles = bundle.writing_styles.size()};
}

}  // namespace tq_storage
