#include <format>

#include "tq_test/check.hpp"
#include "tq_types/team_bundle.hpp"

namespace tq_types {
namespace {

using tq_test::error_text;

TEST(TeamBundle, NeedsItsVersionAndAName) {
  EXPECT_EQ(error_text(validate_team_bundle({.schema_version = 2})),
            "validation error: unsupported team bundle schema version: 2 (expected 1)");
  EXPECT_EQ(error_text(validate_team_bundle({.bundle_name = " \u00a0"})),
            "validation error: team bundle name must not be empty");
}

TEST(TeamBundle, IsRefusedForTheFirstKindOfCredentialThatItHolds) {
  const std::pair<std::string, std::string_view> rows[] = {
      {"first line\nghp_abcdefghij12", "ghp_"},
      {"ghp_abcdefghij12 -----BEGIN RSA PRIVATE KEY-----", "-----begin rsa private key-----"},
      {"-----BEGIN DSA PRIVATE KEY-----", ""},
      {"SK-ANT-abcd_fgh", "sk-ant-"},
      {"GHP_abcdefghij12", ""},
      {"AKIA0123456789ABCDEF", "AKIA"},
      {"AKIA0123456789ABCDE", ""},
      {"xAKIA0123456789ABCDEF", ""},
      {"AKIA0123456789ABCDEF xoxb-0123456789", "xoxb-"},
      {"a task-list and sk-learn-is-a-library", ""},
  };
  for (const auto& [text, marker] : rows) {
    const TeamBundle bundle{.bundle_name = "Team", .snippets = {{.expansion_template = text}}};
    const auto refusal =
        std::format("validation error: team bundle rejected: contains forbidden credential-like marker '{}'", marker);
    EXPECT_EQ(error_text(validate_team_bundle(bundle)), marker.empty() ? "(no error)" : refusal) << text;
  }
}

TEST(SnippetTemplate, FillsOnlyExactPlaceholdersAndOnlyOnce) {
  const SnippetVariables variables{.date = "D", .time = "T", .datetime = "DT", .selection = "{{date}}"};
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"On {{date}} at {{time}} ({{datetime}}).", "On D at T (DT)."},
      {"[{{clipboard}}] {{selection}}", "[] {{date}}"},
      {"{{Date}} {{ date }} {{{date}}}", "{{Date}} {{ date }} {{{date}}}"},
      {"}} {{date}} {{time", "}} D {{time"},
  };
  for (const auto& [text, rendered] : rows) EXPECT_EQ(render_snippet_template(text, variables), rendered);
}

}  // namespace
}  // namespace tq_types
