#include "commands/personalization.hpp"

#include <algorithm>

#include "tq_base/ascii.hpp"
#include "tq_base/unicode.hpp"
#include "tq_pipeline/snippets.hpp"
#include "tq_pipeline/style_memory.hpp"
#include "tq_storage/repos/personalization.hpp"
#include "tq_storage/repos/settings.hpp"

namespace tq_desktop {
namespace {

using tq_base::is_blank;
using tq_base::Uuid;
using tq_storage::DictionaryRepo;
using tq_storage::SnippetsRepo;
using tq_storage::ToneProfilesRepo;
using tq_storage::WritingStylesRepo;
using tq_types::DictionaryEntry;
using tq_types::Snippet;
using tq_types::WritingStyleProfile;

constexpr std::uint64_t kMaxDictionaryMatches = 500;

struct ToneProfileDto {
  tq_types::ToneProfile profile;
  /// Nothing leaves a stored switch as it is.
  std::optional<bool> drop_trailing_period;

  static constexpr std::string_view kJsonName = "ToneProfileDto";
  void json_fields(auto& fields) {
    profile.json_fields(fields);
    fields.add("drop_trailing_period", drop_trailing_period);
  }
};

struct ImportWritingStyleInput {
  std::string name;
  tq_types::AppCategory app_category{};
  std::vector<std::string> samples;

  TQ_JSON_RECORD(ImportWritingStyleInput, name, app_category, samples)
};

void give_id_if_nil(Uuid& id) {
  if (id.is_nil()) id = Uuid::random();
}

CommandResult<std::vector<DictionaryEntry>> list_dictionary_impl(AppState& state,
                                                                 const std::optional<std::string>& query) {
  TQ_TRY(auto db, state.storage.get());
  return query && !is_blank(*query) ? DictionaryRepo::search(*db, *query, kMaxDictionaryMatches)
                                    : DictionaryRepo::list(*db);
}

/// A term added again keeps the aliases it had; only an edit of the entry itself may drop them.
void keep_known_aliases(DictionaryEntry& incoming, const DictionaryEntry& stored) {
  if (stored.id == incoming.id) return;
  std::vector<std::string> aliases = stored.spoken_aliases;
  for (std::string& alias : incoming.spoken_aliases) {
    const auto same = [&](const std::string& known) { return tq_base::ascii::equals_ignoring_case(known, alias); };
    if (std::ranges::none_of(aliases, same)) aliases.push_back(std::move(alias));
  }
  incoming.spoken_aliases = std::move(aliases);
}

CommandResult<std::vector<DictionaryEntry>> upsert_dictionary_entry_impl(AppState& state, DictionaryEntry entry) {
  if (is_blank(entry.term)) return refuse("dictionary term must not be empty");
  give_id_if_nil(entry.id);
  TQ_TRY(auto db, state.storage.get());
  TQ_TRY(const auto stored, DictionaryRepo::get_by_term(*db, entry.term));
  if (stored) keep_known_aliases(entry, *stored);
  TQ_CHECK(DictionaryRepo::upsert(*db, entry));
  return DictionaryRepo::list(*db);
}

TqResult<std::vector<DictionaryEntry>> delete_dictionary_entry_impl(AppState& state, const Uuid& id) {
  TQ_TRY(auto db, state.storage.get());
  TQ_CHECK(DictionaryRepo::remove(*db, id));
  return DictionaryRepo::list(*db);
}

TqResult<std::vector<Snippet>> list_snippets_impl(AppState& state) {
  return state.storage.with_conn(SnippetsRepo::list);
}

TqResult<std::vector<Snippet>> upsert_snippet_impl(AppState& state, Snippet snippet) {
  give_id_if_nil(snippet.id);
  snippet.updated_at = state.clock.now();
  TQ_CHECK(tq_pipeline::validate_snippet(snippet));
  TQ_TRY(auto db, state.storage.get());
  TQ_CHECK(SnippetsRepo::upsert(*db, snippet));
  return SnippetsRepo::list(*db);
}

TqResult<std::vector<Snippet>> delete_snippet_impl(AppState& state, const Uuid& id) {
  TQ_TRY(auto db, state.storage.get());
  TQ_CHECK(SnippetsRepo::remove(*db, id));
  return SnippetsRepo::list(*db);
}

TqResult<std::vector<ToneProfileDto>> list_tone_profiles_impl(AppState& state) {
  TQ_TRY(auto profiles, state.storage.with_conn(ToneProfilesRepo::list));
  const auto switches = state.tone_trailing_period_overrides.copy();
  std::vector<ToneProfileDto> listed;
  for (auto& profile : profiles) {
    const auto stored = switches.find(profile.id);
    listed.push_back({std::move(profile), stored == switches.end() ? std::nullopt : std::optional(stored->second)});
  }
  return listed;
}

CommandResult<std::vector<ToneProfileDto>> upsert_tone_profile_impl(AppState& state, ToneProfileDto tone) {
  if (is_blank(tone.profile.name)) return refuse("tone profile name must not be empty");
  give_id_if_nil(tone.profile.id);
  const std::scoped_lock changing(state.changing.tone_profiles);
  TQ_CHECK(state.storage.with_conn([&](auto& db) { return ToneProfilesRepo::upsert(db, tone.profile); }));
  if (tone.drop_trailing_period) {
    (*state.tone_trailing_period_overrides.lock())[tone.profile.id] = *tone.drop_trailing_period;
    const auto switches = state.tone_trailing_period_overrides.copy();
    TQ_CHECK(state.store_setting(tq_storage::setting_keys::kToneDropTrailingPeriod, tq_base::to_json(switches)));
  }
  return list_tone_profiles_impl(state);
}

TqResult<std::vector<WritingStyleProfile>> list_writing_styles_impl(AppState& state) {
  return state.storage.with_conn(WritingStylesRepo::list);
}

CommandResult<WritingStyleProfile> import_writing_style_impl(AppState& state, const ImportWritingStyleInput& input) {
  if (is_blank(input.name)) return refuse("writing style name must not be empty");
  if (std::ranges::all_of(input.samples, is_blank)) return refuse("at least one non-empty writing sample is required");
  const auto style = tq_pipeline::analyze_writing_samples_for(input.samples, tq_base::trim(input.name),
                                                              input.app_category, state.clock);
  TQ_CHECK(state.storage.with_conn([&](auto& db) { return WritingStylesRepo::upsert(db, style); }));
  return style;
}

}  // namespace

void add_personalization_commands(Dispatcher& dispatcher, AppState& state) {
  dispatcher.with(state)
      .add("list_dictionary", list_dictionary_impl, "query")
      .add("upsert_dictionary_entry", upsert_dictionary_entry_impl, "entry")
      .add("delete_dictionary_entry", delete_dictionary_entry_impl, "id")
      .add("list_snippets", list_snippets_impl)
      .add("upsert_snippet", upsert_snippet_impl, "snippet")
      .add("delete_snippet", delete_snippet_impl, "id")
      .add("list_tone_profiles", list_tone_profiles_impl)
      .add("upsert_tone_profile", upsert_tone_profile_impl, "profile")
      .add("list_writing_styles", list_writing_styles_impl)
      .add("import_writing_style", import_writing_style_impl, "input");
}

}  // namespace tq_desktop
