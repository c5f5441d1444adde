#include "tq_types/personalization.hpp"

#include <gmock/gmock.h>

#include "testing/core_rig.hpp"
#include "testing/overlap.hpp"
#include "tq_base/strings.hpp"

namespace tq_desktop {
namespace {

using testing::HasSubstr;
using testing::StartsWith;
using tq_types::DictionaryEntry;
using tq_types::Snippet;

std::string argument(std::string key, const auto& value) {
  return Json::object({{std::move(key), tq_base::to_json(value)}}).dump();
}

class PersonalizationTest : public testing::Test {
 protected:
  static Json dictate(CoreRig& rig, std::string_view transcript) {
    const Json input = Json::object({{"mode", "dictate"}, {"raw_transcript", transcript}});
    return rig.ok("run_dictation_pipeline", argument("input", input))["record"]["final_text"];
  }

  void teach() {
    rig.ok("upsert_dictionary_entry",
           argument("entry", DictionaryEntry{.term = "Quelvo", .spoken_aliases = {"kell vo"}}));
    rig.ok("upsert_snippet",
           argument("snippet", Snippet{.trigger_phrase = "my address", .expansion_template = "1 Main St\nLeeds"}));
    rig.ok("import_writing_style",
           R"({"input": {"name": " Me ", "app_category": "email", "samples": ["Hi Ann,\nIt's done.", ""]}})");
  }

  CoreRig rig;
};

TEST_F(PersonalizationTest, WhatIsTaughtTakesEffectAtOnceAndCanBeTakenBack) {
  teach();
  EXPECT_EQ(dictate(rig, "I use kell vo daily"), "I use Quelvo daily");
  EXPECT_EQ(dictate(rig, "insert my address"), "1 Main St\nLeeds");
  rig.restart();

  EXPECT_EQ(rig.ok("list_writing_styles")[0]["name"], "Me");
  EXPECT_EQ(rig.ok("list_dictionary", R"({"query": "zebra"})"), Json::array());
  const Json term = rig.ok("list_dictionary", R"({"query": "KELL"})")[0], snippet = rig.ok("list_snippets")[0];
  EXPECT_NE(term["id"], tq_base::to_json(tq_base::Uuid()));
  EXPECT_EQ(snippet["usage_count"], 1);
  EXPECT_EQ(rig.ok("delete_dictionary_entry", argument("id", term["id"])), Json::array());
  EXPECT_EQ(rig.ok("delete_snippet", argument("id", snippet["id"])), Json::array());
}

TEST_F(PersonalizationTest, TheBuiltInCleanUpPunctuatesOnlyABareTranscript) {
  teach();
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"please send me the report by friday", "Please send me the report by friday."},
      {"um i think i'm done and i'll go", "I think I'm done and I'll go."},
      {"kell vo is ready", "Quelvo is ready."},
      {"is it done?", "is it done?"},
      {"Send it, thanks", "Send it, thanks"},
      {"call NASA now", "call NASA now"},
  };
  for (const auto& [spoken, written] : rows) EXPECT_EQ(dictate(rig, spoken), written) << spoken;
}

TEST_F(PersonalizationTest, TheBuiltInCleanUpKeepsCommandsCodeAndQueriesAsSpoken) {
  const struct {
    std::string_view mode, category;
    Json field;
    std::string_view spoken, written;
  } rows[] = {
      {"developer", "terminal", {}, "npm run build", "npm run build"},
      {"developer", "code_ide", {}, "git push dash dash force dash u", "git push --force -u"},
      {"dictate", "terminal", {}, "ls dash la", "ls dash la"},
      {"dictate", "code_ide", {}, "todo fix this later", "todo fix this later"},
      {"developer", "docs_notes", {}, "npm run build", "npm run build"},
      {"dictate", "browser", Json::object({{"is_url_bar", true}}), "quelvo dot app", "quelvo dot app"},
      {"whisper", "browser", Json::object({{"ax_role", "AXSearchField"}}), "weather in leeds", "weather in leeds"},
      {"dictate", "browser", {}, "weather in leeds", "Weather in leeds."},
      {"dictate", "email", {}, "please send me the report", "Please send me the report."},
      {"scribe", "docs_notes", {}, "i think it works", "I think it works."},
  };
  for (const auto& row : rows) {
    Json input = Json::object({{"mode", row.mode}, {"raw_transcript", row.spoken}, {"app_category", row.category}});
    for (const auto& member : row.field.members()) input.set(member.key, member.value);
    EXPECT_EQ(rig.ok("run_dictation_pipeline", argument("input", input))["record"]["final_text"], row.written)
        << row.mode << " " << row.category << " " << row.field.dump();
  }
}

TEST_F(PersonalizationTest, ATermAddedAgainKeepsItsAliasesUnlessItIsEdited) {
  teach();
  const auto aliases = [&](const Json& dictionary) { return dictionary[0]["spoken_aliases"]; };
  const Json again = rig.ok("upsert_dictionary_entry", argument("entry", DictionaryEntry{.term = "Quelvo"}));
  EXPECT_EQ(aliases(again), Json::array({"kell vo"}));
  const Json more = rig.ok("upsert_dictionary_entry", argument("entry", DictionaryEntry{
                                                                            .term = "Quelvo",
                                                                            .spoken_aliases = {"KELL VO", "kel vo"},
                                                                        }));
  EXPECT_EQ(aliases(more), Json::array({"kell vo", "kel vo"}));
  EXPECT_EQ(dictate(rig, "I use kell vo daily"), "I use Quelvo daily");

  DictionaryEntry edited = tq_base::from_json<DictionaryEntry>(more[0]).value();
  edited.spoken_aliases = {};
  EXPECT_EQ(aliases(rig.ok("upsert_dictionary_entry", argument("entry", edited))), Json::array());
}

TEST_F(PersonalizationTest, BadRecordsAreRefused) {
  const std::string rows[][3] = {
      {"upsert_dictionary_entry", argument("entry", DictionaryEntry{.term = " "}), "dictionary term must not be empty"},
      {"upsert_snippet", argument("snippet", Snippet{.trigger_phrase = std::string(61, 'a')}),
       "validation error: snippet trigger_phrase exceeds 60 chars (61)"},
      {"upsert_tone_profile", argument("profile", tq_types::ToneProfile()), "tone profile name must not be empty"},
      {"import_writing_style", R"({"input": {"name": "", "app_category": "email", "samples": []}})",
       "writing style name must not be empty"},
      {"import_writing_style", R"({"input": {"name": "a", "app_category": "email", "samples": [" "]}})",
       "at least one non-empty writing sample is required"},
      {"export_team_bundle", R"({"bundle_name": " "})", "validation error: team bundle name must not be empty"},
  };
  for (const auto& [command, arguments, message] : rows) EXPECT_EQ(rig.error(command, arguments), message);
}

TEST_F(PersonalizationTest, PeriodSwitchesSavedTogetherAllSurviveAndNullClearsNone) {
  const Json tones = rig.ok("list_tone_profiles");
  EXPECT_EQ(tones[0]["drop_trailing_period"], nullptr);
  overlap(4, [&](int index) {
    Json tone = tones[index];
    tone.set("drop_trailing_period", false);
    EXPECT_TRUE(rig.call("upsert_tone_profile", argument("profile", tone)));
  });
  rig.restart();
  const Json after = rig.ok("upsert_tone_profile", argument("profile", tones[0]));
  for (const Json& tone : after.items()) EXPECT_EQ(tone["drop_trailing_period"], false);
}

TEST_F(PersonalizationTest, ABundleCarriesEverythingToAnotherUserUnlessItIsTainted) {
  teach();
  const Json bundle = rig.ok("export_team_bundle", R"({"bundle_name": " Team "})");
  EXPECT_EQ(rig.audit_events().back().metadata_summary, "exported bundle='Team' profiles=4 dict=1 snippets=1");
  const std::string arguments = argument("bundle", bundle);

  CoreRig colleague;
  const auto import_with = [&](std::string_view from, std::string_view to) {
    return colleague.error("import_team_bundle", tq_base::replace_all(arguments, from, to));
  };
  EXPECT_THAT(import_with("Leeds", "ghp_abcdefghij12"), HasSubstr("forbidden credential-like marker 'ghp_'"));
  EXPECT_THAT(import_with(R"("avg_sentence_words":)", R"("avg_sentence_words":1e39,"was":)"),
              StartsWith("invalid args `bundle`"));
  EXPECT_EQ(colleague.ok("list_dictionary"), Json::array());

  EXPECT_EQ(
      colleague.ok("import_team_bundle", arguments).dump(),
      R"({"imported_entries":7,"tone_profiles_imported":4,"dictionary_entries_imported":1,"snippets_imported":1,"writing_styles_imported":1})");
  EXPECT_EQ(dictate(colleague, "Open kell vo"), "Open Quelvo");
}

}  // namespace
}  // namespace tq_desktop
