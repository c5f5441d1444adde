#include "tq_pipeline/developer.hpp"

#include "rewrites.hpp"

namespace tq_pipeline {
namespace {

using Names = std::vector<std::string>;

std::string normalized(std::string_view text) { return normalize_dev_identifiers(text, {}).text; }

auto resolving(Names names) {
  return [names](std::string_view text) { return resolve_at_file_references(text, names).text; };
}

TEST(Developer, WritesCasingCommandsAsIdentifiers) {
  expect_rewrites(normalized, {
                                  {"Camel case, user Name", "userName"},
                                  {"pascal case http server. Next", "HttpServer. Next"},
                                  {"snake case user name please", "user_name please"},
                                  {"constant case max retries", "MAX_RETRIES"},
                                  {"screaming snake max retries", "MAX_RETRIES"},
                                  {"screaming snake case max", "MAX"},
                                  {"kebab case main\nmenu", "main-menu"},
                                  {"camel case get user by id in the handler", "getUserById in the handler"},
                                  {"camel case open file from @src", "openFile from @src"},
                                  {"snake case run with dash v", "run with -v"},
                                  {"snake case a b c d e f g", "a_b_c_d_e_f g"},
                              });
  expect_unchanged(normalized, {" \n", "camel case", "camel case (foo", "screaming snake case"});
}

TEST(Developer, WritesSymbolsAndAcronyms) {
  expect_rewrites(normalized, {
                                  {"dash dash Verbose, double dash all", "--verbose, --all"},
                                  {"dash V, x", "-V, x"},
                                  {"fat arrow thin arrow,", "=> ->,"},
                                  {"std double colon vec", "std::vec"},
                                  {"double colon vec", ":: vec"},
                                  {"use the (json) api over grpc, Ffis.", "use the (JSON) API over gRPC, FFIs."},
                              });
  expect_unchanged(normalized, {"dash 5", "dash, v", "dash dash", "(fat arrow", "api_key /api @api api::"});
}

TEST(FileReferences, ResolvesSpokenFilesAndSymbols) {
  const auto resolve =
      resolving({"src/main.rs", "parse_config", "web/XMLHttpRequest.ts", "docs/home.md", "lib/main.c"});
  expect_rewrites(resolve,
                  {
                      {"open at main dot rs now", "open @src/main.rs now"},
                      {"call At parse config.", "call @parse_config."},
                      {"at config parse", "@parse_config"},
                      {"at main.c", "@lib/main.c"},
                      {"at lib slash main", "@lib/main.c"},
                      {"at request xml http dot ts", "@web/XMLHttpRequest.ts"},
                      {"at home dot md", "@docs/home.md"},
                      {"at main, dot c", "@src/main.rs, dot c"},
                      {"at maim dot rs at mains dot rs at man dot rs", "@src/main.rs @src/main.rs @src/main.rs"},
                  });
  expect_unchanged(resolve, {"at", "at home", "at 5", "at, main dot rs", "at maim", "at mian dot rs", "at main.py"});
  expect_unchanged(resolving({}), {" at main  dot rs\n"});
}

TEST(FileReferences, WritesOneAtSignAndReportsTheNamesAsGiven) {
  const DeveloperText written =
      normalize_dev_identifiers("at main dot rs calls at run, then at main dot rs", Names{"@src/main.rs", "run"});
  EXPECT_EQ(written.text, "@src/main.rs calls @run, then @src/main.rs");
  EXPECT_EQ(written.references, (Names{"@src/main.rs", "run", "@src/main.rs"}));
}

}  // namespace
}  // namespace tq_pipeline
