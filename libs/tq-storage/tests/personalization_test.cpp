#include "tq_storage/repos/personalization.hpp"

#include "fixture.hpp"
#include "tq_storage/bundle.hpp"

namespace tq_storage {
namespace {

using Personalization = DatabaseTest;
using TeamBundles = DatabaseTest;

Snippet snippet(const char* trigger, std::uint64_t uses, bool enabled = true) {
  return {Uuid::random(), trigger, "Kind regards", enabled, uses, kNoon};
}

DictionaryEntry entry(const char* term, std::uint32_t frequency, std::vector<std::string> aliases = {}) {
  return {Uuid::random(), term, std::move(aliases), true, DictionarySource::AutoLearnedFromEdit, frequency, kNoon};
}

ToneProfile tone(const char* name, AppCategory category) {
  return {Uuid::random(), name, category, FormalityLevel::Formal, CasingStyle::Lowercase, true, "Be brief"};
}

WritingStyleProfile style(const char* name, tq_base::Timestamp updated_at) {
  return {Uuid::random(), name, AppCategory::Email, 12.3f, true, "Hi", std::nullopt, "Warm", 4, updated_at};
}

std::vector<std::string> terms(const TqResult<std::vector<DictionaryEntry>>& entries) {
  return each(&DictionaryEntry::term, must(entries));
}

TEST_F(Personalization, SnippetsAreOrderedCountedAndRemoved) {
  const Snippet rare = snippet("a", 1), common = snippet("b", 5), off = snippet("Z", 9, false);
  for (const Snippet& one : {common, rare, off}) must(SnippetsRepo::upsert(db, one));
  EXPECT_THAT(must(SnippetsRepo::list(db)), ElementsAre(off, rare, common));
  EXPECT_THAT(must(SnippetsRepo::list_enabled(db)), ElementsAre(common, rare));

  EXPECT_TRUE(must(SnippetsRepo::remove(db, common.id)));
  EXPECT_FALSE(must(SnippetsRepo::increment_usage(db, common.id)));
  EXPECT_TRUE(must(SnippetsRepo::increment_usage(db, rare.id)));
  const Snippet used = must(SnippetsRepo::list_enabled(db)).at(0);
  EXPECT_EQ(used.usage_count, 2);
  EXPECT_GT(used.updated_at, kNoon);
}

TEST_F(Personalization, AHugeUsageCountStaysReadable) {
  const Snippet popular = snippet("a", UINT64_MAX);
  must(SnippetsRepo::upsert(db, popular));
  must(SnippetsRepo::increment_usage(db, popular.id));
  EXPECT_EQ(must(SnippetsRepo::list(db)).at(0).usage_count, INT64_MAX);
}

TEST_F(Personalization, TheDictionaryIsKeyedByTheExactTerm) {
  DictionaryEntry stored = entry("API", 5, {"old"});
  must(DictionaryRepo::upsert(db, stored));
  must(DictionaryRepo::upsert(db, entry("api", 1)));
  for (const std::uint32_t frequency : {2u, 9u}) {
    must(DictionaryRepo::upsert(db, {.term = "API", .spoken_aliases = {"new"}, .frequency = frequency}));
    stored = {stored.id, "API", {"new"}, false, DictionarySource::Manual, std::max(frequency, 5u), kNoon};
    EXPECT_EQ(must(DictionaryRepo::get_by_term(db, "API")), stored);
  }

  EXPECT_THAT(error_text(DictionaryRepo::upsert(db, {.id = stored.id, .term = "renamed"})), HasSubstr("UNIQUE"));
  EXPECT_TRUE(must(DictionaryRepo::remove(db, stored.id)));
  EXPECT_THAT(terms(DictionaryRepo::list(db)), ElementsAre("api"));
}

TEST_F(Personalization, TheDictionaryIsSearchedInTermsAndAliases) {
  for (const auto& one : {entry("Émile", 1), entry("snake_case", 3), entry("Zoe", 3, {"ZOË", "zo ee"})}) {
    must(DictionaryRepo::upsert(db, one));
  }
  EXPECT_THAT(terms(DictionaryRepo::list(db)), ElementsAre("Zoe", "snake_case", "Émile"));
  EXPECT_THAT(terms(DictionaryRepo::list(db, 1)), ElementsAre("Zoe"));
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"Émile", {"Émile"}},
      {" émile ", {"Émile"}},
      {"zoë", {"Zoe"}},
      {",", {"Zoe"}},
      {"_", {"snake_case"}},
      {"%", {}},
      {" ", {"Zoe", "snake_case"}},
  };
  for (const auto& [query, found] : cases) EXPECT_EQ(terms(DictionaryRepo::search(db, query, 2)), found) << query;
}

TEST_F(Personalization, ProfilesAreFoundByCategory) {
  const ToneProfile mail = tone("b", AppCategory::Email), chat = tone("a", AppCategory::WorkChat);
  must(ToneProfilesRepo::upsert(db, {.id = mail.id}));
  for (const auto& one : {mail, chat}) must(ToneProfilesRepo::upsert(db, one));
  EXPECT_THAT(must(ToneProfilesRepo::list(db)), ElementsAre(chat, mail));
  EXPECT_THAT(must(ToneProfilesRepo::list_by_category(db, AppCategory::Email)), ElementsAre(mail));
  EXPECT_EQ(must(ToneProfilesRepo::get(db, chat.id)), chat);

  const WritingStyleProfile older = style("a", at("2025-06-05T12:00:00Z")), newer = style("b", kNoon);
  must(WritingStylesRepo::upsert(db, {.id = newer.id, .signoff_style = "Bye"}));
  for (const auto& one : {newer, older}) must(WritingStylesRepo::upsert(db, one));
  EXPECT_THAT(must(WritingStylesRepo::list(db)), ElementsAre(older, newer));
  EXPECT_EQ(must(WritingStylesRepo::get_by_category(db, AppCategory::Email)), newer);
  EXPECT_EQ(must(WritingStylesRepo::get_by_category(db, AppCategory::Social)), std::nullopt);
}

TeamBundle full_bundle() {
  return {.bundle_name = " Team ",
          .tone_profiles = {tone("a", AppCategory::Email)},
          .dictionary_entries = {entry("API", 3, {"a p i"}), entry("SQL", 2)},
          .snippets = {snippet("a", 1), snippet("b", 2), snippet("c", 3)},
          .writing_styles = {style("a", kNoon)}};
}

TEST_F(TeamBundles, CarryEverythingAndMergeWithWhatIsThere) {
  TeamBundle bundle = full_bundle();
  const DictionaryEntry local = entry("API", 7);
  must(DictionaryRepo::upsert(db, local));
  must(SnippetsRepo::upsert(db, {.id = bundle.snippets[0].id, .enabled = false}));
  for (int time = 0; time < 2; ++time)
    EXPECT_EQ(must(import_team_bundle(db, bundle)), (BundleImportCounts{1, 2, 3, 1}));

  const TeamBundle exported = must(export_team_bundle(db, " Team "));
  EXPECT_GT(exported.exported_at, kNoon);
  bundle.exported_at = exported.exported_at;
  bundle.dictionary_entries[0].id = local.id;
  bundle.dictionary_entries[0].frequency = 7;
  EXPECT_EQ(exported, bundle);
}

TEST_F(TeamBundles, ARefusedOrFailedImportWritesNothing) {
  TeamBundle newer = full_bundle(), clashing = full_bundle();
  newer.schema_version = 2;
  clashing.dictionary_entries[1].id = clashing.dictionary_entries[0].id;
  EXPECT_THAT(error_text(import_team_bundle(db, newer)), HasSubstr("schema version"));
  EXPECT_THAT(error_text(import_team_bundle(db, clashing)), HasSubstr("UNIQUE"));
  EXPECT_EQ(count_rows(db, "tone_profiles") + count_rows(db, "dictionary_entries"), 0);
}

TEST_F(TeamBundles, ACredentialIsNeverExported) {
  must(SnippetsRepo::upsert(db, snippet("ghp_0123456789abcdef", 0)));
  EXPECT_THAT(error_text(export_team_bundle(db, "Team")), HasSubstr("credential-like marker 'ghp_'"));
}

}  // namespace
}  // namespace tq_storage
