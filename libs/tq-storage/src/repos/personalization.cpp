#include "tq_storage/repos/personalization.hpp"

#include "tq_base/clock.hpp"

namespace tq_storage {
namespace {

using tq_base::Uuid;
using tq_types::AppCategory;
using tq_types::DictionaryEntry;
using tq_types::Snippet;
using tq_types::ToneProfile;
using tq_types::WritingStyleProfile;

std::string select_snippets(std::string_view clauses) {
  return "SELECT id, trigger_phrase, expansion_template, enabled, usage_count, updated_at FROM snippets " +
         std::string(clauses);
}

TqResult<Snippet> row_to_snippet(const Row& row) {
  Snippet snippet;
  TQ_CHECK(row.read(snippet.id, snippet.trigger_phrase, snippet.expansion_template, snippet.enabled,
                    snippet.usage_count, snippet.updated_at));
  return snippet;
}

std::string select_entries(std::string_view clauses) {
  return "SELECT id, term, spoken_aliases_json, case_sensitive, source, frequency, created_at "
         "FROM dictionary_entries " +
         std::string(clauses);
}

TqResult<DictionaryEntry> row_to_dictionary_entry(const Row& row) {
  DictionaryEntry entry;
  TQ_CHECK(row.read(entry.id, entry.term, JsonColumn{entry.spoken_aliases}, entry.case_sensitive, entry.source,
                    entry.frequency, entry.created_at));
  return entry;
}

std::string select_tones(std::string_view clauses) {
  return "SELECT id, name, app_category, formality, casing, allow_emojis, custom_instructions FROM tone_profiles " +
         std::string(clauses);
}

TqResult<ToneProfile> row_to_tone_profile(const Row& row) {
  ToneProfile profile;
  TQ_CHECK(row.read(profile.id, profile.name, profile.app_category, profile.formality, profile.casing,
                    profile.allow_emojis, profile.custom_instructions));
  return profile;
}

std::string select_styles(std::string_view clauses) {
  return "SELECT id, name, app_category, avg_sentence_words, uses_contractions, greeting_style, signoff_style, "
         "style_summary_prompt, sample_count, updated_at FROM writing_style_profiles " +
         std::string(clauses);
}

TqResult<WritingStyleProfile> row_to_writing_style(const Row& row) {
  WritingStyleProfile profile;
  TQ_CHECK(row.read(profile.id, profile.name, profile.app_category, profile.avg_sentence_words,
                    profile.uses_contractions, profile.greeting_style, profile.signoff_style,
                    profile.style_summary_prompt, profile.sample_count, profile.updated_at));
  return profile;
}

}  // namespace

TqResult<std::vector<Snippet>> SnippetsRepo::list(Connection& db) {
  return db.query(select_snippets("ORDER BY trigger_phrase ASC, id ASC"), {}, row_to_snippet);
}

TqResult<std::vector<Snippet>> SnippetsRepo::list_enabled(Connection& db) {
  return db.query(select_snippets("WHERE enabled = 1 ORDER BY usage_count DESC, trigger_phrase ASC"), {},
                  row_to_snippet);
}

TqResult<void> SnippetsRepo::upsert(Connection& db, const Snippet& snippet) {
  constexpr std::string_view kSql = R"(
      INSERT INTO snippets (id, trigger_phrase, expansion_template, enabled, usage_count, updated_at)
      VALUES (?1, ?2, ?3, ?4, ?5, ?6)
      ON CONFLICT(id) DO UPDATE SET trigger_phrase = ?2, expansion_template = ?3, enabled = ?4, usage_count = ?5,
                                    updated_at = ?6)";
  return db.execute(kSql, {snippet.id, snippet.trigger_phrase, snippet.expansion_template, snippet.enabled,
                           snippet.usage_count, snippet.updated_at});
}

TqResult<bool> SnippetsRepo::increment_usage(Connection& db, const Uuid& id) {
  // A bundle can bring any count. Past the largest integer it would turn into a REAL, and no list would read again.
  return db.execute_changed(
      "UPDATE snippets SET usage_count = MIN(usage_count, 9223372036854775806) + 1, updated_at = ?1 WHERE id = ?2",
      {tq_base::system_clock().now(), id});
}

TqResult<bool> SnippetsRepo::remove(Connection& db, const Uuid& id) {
  return db.execute_changed("DELETE FROM snippets WHERE id = ?1", {id});
}

TqResult<std::vector<DictionaryEntry>> DictionaryRepo::list(Connection& db, std::optional<std::uint64_t> limit) {
  return db.query(select_entries("ORDER BY frequency DESC, term ASC LIMIT ?1"),
                  {limit.value_or(std::numeric_limits<std::uint64_t>::max())}, row_to_dictionary_entry);
}

TqResult<std::vector<DictionaryEntry>> DictionaryRepo::search(Connection& db, std::string_view query,
                                                              std::uint64_t limit) {
  constexpr std::string_view kClauses = R"(
      WHERE unicode_lower(term) LIKE ?1 ESCAPE '\' OR unicode_lower(spoken_aliases_json) LIKE ?1 ESCAPE '\'
      ORDER BY frequency DESC, term ASC LIMIT ?2)";
  if (limit == 0) return {};
  return db.query(select_entries(kClauses), {substring_pattern(query), limit}, row_to_dictionary_entry);
}

TqResult<std::optional<DictionaryEntry>> DictionaryRepo::get_by_term(Connection& db, std::string_view term) {
  return db.query_optional(select_entries("WHERE term = ?1"), {term}, row_to_dictionary_entry);
}

TqResult<void> DictionaryRepo::upsert(Connection& db, const DictionaryEntry& entry) {
  constexpr std::string_view kSql = R"(
      INSERT INTO dictionary_entries (id, term, spoken_aliases_json, case_sensitive, source, frequency, created_at)
      VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)
      ON CONFLICT(term) DO UPDATE SET spoken_aliases_json = ?3, case_sensitive = ?4, source = ?5,
                                      frequency = MAX(frequency, ?6))";
  return db.execute(kSql, {entry.id, entry.term, to_json(entry.spoken_aliases), entry.case_sensitive, entry.source,
                           entry.frequency, entry.created_at});
}

TqResult<bool> DictionaryRepo::remove(Connection& db, const Uuid& id) {
  return db.execute_changed("DELETE FROM dictionary_entries WHERE id = ?1", {id});
}

TqResult<std::vector<ToneProfile>> ToneProfilesRepo::list(Connection& db) {
  return db.query(select_tones("ORDER BY name ASC, id ASC"), {}, row_to_tone_profile);
}

TqResult<std::vector<ToneProfile>> ToneProfilesRepo::list_by_category(Connection& db, AppCategory category) {
  return db.query(select_tones("WHERE app_category = ?1 ORDER BY name ASC, id ASC"), {category}, row_to_tone_profile);
}

TqResult<std::optional<ToneProfile>> ToneProfilesRepo::get(Connection& db, const Uuid& id) {
  return db.query_optional(select_tones("WHERE id = ?1"), {id}, row_to_tone_profile);
}

TqResult<void> ToneProfilesRepo::upsert(Connection& db, const ToneProfile& profile) {
  constexpr std::string_view kSql = R"(
      INSERT INTO tone_profiles (id, name, app_category, formality, casing, allow_emojis, custom_instructions,
                                 updated_at)
      VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)
      ON CONFLICT(id) DO UPDATE SET name = ?2, app_category = ?3, formality = ?4, casing = ?5, allow_emojis = ?6,
                                    custom_instructions = ?7, updated_at = ?8)";
  return db.execute(kSql, {profile.id, profile.name, profile.app_category, profile.formality, profile.casing,
                           profile.allow_emojis, profile.custom_instructions, tq_base::system_clock().now()});
}

TqResult<std::vector<WritingStyleProfile>> WritingStylesRepo::list(Connection& db) {
  return db.query(select_styles("ORDER BY name ASC, id ASC"), {}, row_to_writing_style);
}

TqResult<std::optional<WritingStyleProfile>> WritingStylesRepo::get_by_category(Connection& db, AppCategory category) {
  // Every stored time has the same offset, so the order of the texts is the order in time.
  return db.query_optional(select_styles("WHERE app_category = ?1 ORDER BY updated_at DESC LIMIT 1"), {category},
                           row_to_writing_style);
}

TqResult<void> WritingStylesRepo::upsert(Connection& db, const WritingStyleProfile& profile) {
  constexpr std::string_view kSql = R"(
      INSERT INTO writing_style_profiles (id, name, app_category, avg_sentence_words, uses_contractions, greeting_style,
                                          signoff_style, style_summary_prompt, sample_count, updated_at)
      VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)
      ON CONFLICT(id) DO UPDATE SET name = ?2, app_category = ?3, avg_sentence_words = ?4, uses_contractions = ?5,
                                    greeting_style = ?6, signoff_style = ?7, style_summary_prompt = ?8,
                                    sample_count = ?9, updated_at = ?10)";
  return db.execute(kSql, {profile.id, profile.name, profile.app_category, profile.avg_sentence_words,
                           profile.uses_contractions, profile.greeting_style, profile.signoff_style,
                           profile.style_summary_prompt, profile.sample_count, profile.updated_at});
}

}  // namespace tq_storage
