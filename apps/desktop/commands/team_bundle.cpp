#include "commands/team_bundle.hpp"

#include <format>

#include "tq_base/unicode.hpp"
#include "tq_storage/bundle.hpp"

namespace tq_desktop {
namespace {

using tq_types::AuditAction;
using tq_types::TeamBundle;

/// A record that replaced a stored one counts like a new one.
struct ImportBundleResult {
  std::uint64_t imported_entries = 0;
  std::uint64_t tone_profiles_imported = 0;
  std::uint64_t dictionary_entries_imported = 0;
  std::uint64_t snippets_imported = 0;
  std::uint64_t writing_styles_imported = 0;

  TQ_JSON_RECORD(ImportBundleResult, imported_entries, tone_profiles_imported, dictionary_entries_imported,
                 snippets_imported, writing_styles_imported)
};

TqResult<TeamBundle> export_team_bundle_impl(AppState& state, const std::string& bundle_name) {
  TQ_TRY(auto bundle, state.storage.with_conn(
                          [&](auto& db) { return tq_storage::export_team_bundle(db, tq_base::trim(bundle_name)); }));
  TQ_CHECK(state.record_audit(
      AuditAction::TeamBundleExported, "personalization",
      std::format("exported bundle='{}' profiles={} dict={} snippets={}", bundle.bundle_name,
                  bundle.tone_profiles.size(), bundle.dictionary_entries.size(), bundle.snippets.size())));
  return bundle;
}

TqResult<ImportBundleResult> import_team_bundle_impl(AppState& state, const TeamBundle& bundle) {
  TQ_TRY(const auto counts,
         state.storage.with_conn([&](auto& db) { return tq_storage::import_team_bundle(db, bundle); }));
  const auto [tones, terms, snippets, styles] = counts;
  TQ_CHECK(state.record_audit(AuditAction::TeamBundleImported, "personalization",
                              std::format("imported bundle='{}' profiles={} dict={} snippets={} styles={}",
                                          bundle.bundle_name, tones, terms, snippets, styles)));
  return ImportBundleResult{tones + terms + snippets + styles, tones, terms, snippets, styles};
}

}  // namespace

void add_team_bundle_commands(Dispatcher& dispatcher, AppState& state) {
  dispatcher.with(state)
      .add("export_team_bundle", export_team_bundle_impl, "bundle_name")
      .add("import_team_bundle", import_team_bundle_impl, "bundle");
}

}  // namespace tq_desktop
