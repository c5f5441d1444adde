#include "tq_mcp/server/service.hpp"

#include "fixture.hpp"

namespace tq_mcp {
namespace {

const std::string kKey = "sk-proj-abcdefghijklmnopqrstuvwxyz012345";

std::vector<std::string> texts(const Json& list, std::string_view key) {
  std::vector<std::string> found;
  for (const Json& item : list.items()) found.emplace_back(must(item[key].as_string()));
  return found;
}

struct Service : DatabaseStoreTest {
  /// The result's text, behind "! " when it is flagged as an error.
  std::string call(std::string_view tool, const std::string& arguments = "{}") {
    const CallToolResult result = must(service.call_tool(tool, json(arguments), {}));
    return (must(result.is_error) ? "! " : "") + std::string(must(result.content.at(0)["text"].as_string()));
  }
  std::string read(std::string_view uri) { return must(service.read_resource(uri)).text; }

  TarnwickMcpService service{store, false};
};

TEST_F(Service, ListsItsToolsByNameWithTheirSchemas) {
  const Json tools = tq_base::to_json(service.list_tools());
  EXPECT_THAT(texts(tools, "name"),
              ElementsAre("add_dictionary_term", "ask_notes", "list_dictionary", "list_snippets", "search_notes"));
  EXPECT_EQ(tools[0]["inputSchema"]["properties"]["spoken_aliases"].dump(),
            R"({"default":null,"description":"Optional spoken/misheard aliases that should normalize to `term`.",)"
            R"("items":{"type":"string"},"type":["array","null"]})");
  EXPECT_EQ(tools[1]["inputSchema"]["required"], json(R"(["question"])"));
  EXPECT_EQ(tools[2]["inputSchema"].dump(),
            R"({"$schema":"https://json-schema.org/draft/2020-12/schema","properties":{)"
            R"("limit":{"description":"Optional cap on returned entries.","format":"uint",)"
            R"("maximum":18446744073709551615,"minimum":0,)"
            R"("type":["integer","null"]},"query":{"description":"Optional case-insensitive substring filter over )"
            R"(terms and aliases.","type":["string","null"]}},"type":"object"})");
}

TEST_F(Service, AnswersBadArgumentsWithAnErrorResult) {
  const std::string unreadable = "failed to deserialize parameters: ";
  const std::string length = "dictionary term must be between 1 and 200 characters";
  const std::tuple<const char*, std::string, std::string> cases[] = {
      {"search_notes", "{}", unreadable + "missing field `query`"},
      {"search_notes", R"({"query":1})", unreadable + "query: invalid type: integer `1`, expected a string"},
      {"search_notes", R"({"query":"a","top_k":-1})", unreadable + "top_k: invalid value: integer `-1`"},
      {"search_notes", R"({"query":"a","top_k":2.5})", unreadable + "top_k: invalid type: floating point `2.5`"},
      {"search_notes", R"({"query":" \u00a0"})", "query must not be empty"},
      {"ask_notes", R"({"question":""})", "question must not be empty"},
      {"ask_notes", R"({"question":"a","session_id":" abc "})",
       "invalid session_id UUID 'abc': invalid length: found 3"},
      {"ask_notes", R"({"question":"a","session_id":"aé"})",
       "invalid session_id UUID 'aé': invalid character: found `é` at 2"},
      {"ask_notes", R"({"question":"a","session_id":"{a-b}"})",
       "invalid session_id UUID '{a-b}': invalid group count: expected 5, found 2"},
      {"ask_notes", R"({"question":"a","session_id":"01234567-a---"})",
       "invalid session_id UUID '01234567-a---': invalid group length in group 2: expected 4, found 1"},
      {"add_dictionary_term", R"({"term":"a","spoken_aliases":[1]})", unreadable + "spoken_aliases: invalid type"},
      {"add_dictionary_term", R"({"term":"  "})", length},
      {"add_dictionary_term", R"({"term":")" + std::string(201, 'a') + R"("})", length},
      {"add_dictionary_term", R"({"term":"4111 1111 1111 1111"})",
       "dictionary term rejected: looks like a secret or sensitive credential"},
  };
  for (const auto& [tool, arguments, message] : cases) EXPECT_THAT(call(tool, arguments), StartsWith("! " + message));
  EXPECT_EQ(read("tq://dictionary"), "[]");
}

TEST_F(Service, BoundsTheCitationsAndKeepsToOneMeeting) {
  add_meeting("budget", 0s, 60);
  const std::string small = add_meeting("budget", 0s, 2).to_string();
  const std::pair<std::string, std::size_t> cases[] = {
      {R"("top_k":null,"session_id":" ","other":1)", 5},
      {R"("top_k":0)", 1},
      {R"("top_k":18446744073709551615)", 50},
      {R"("session_id":" )" + small + '"', 2},
  };
  for (const auto& [more, count] : cases) {
    EXPECT_EQ(json(call("search_notes", R"({"query":"budget",)" + more + "}"))["citations"].items().size(), count)
        << more;
  }
}

TEST_F(Service, SearchSortsItsMembersAndWidensItsScoresWhereAskDoesNot) {
  add_meeting("budget");
  const std::string found = json(call("search_notes", R"({"query":" budget "})")).dump();
  EXPECT_THAT(found, StartsWith(R"({"citations":[{"excerpt":"budget","score":0.016393441706895828,"segment_id")"));
  EXPECT_THAT(found, testing::EndsWith(R"("query":"budget"})"));
  const std::string asked = call("ask_notes", R"({"question":"budget"})");
  EXPECT_THAT(asked, StartsWith("{\n  \"question\": \"budget\",\n  \"answer_markdown\""));
  EXPECT_THAT(asked, HasSubstr("\"score\": 0.016393442\n"));
}

TEST_F(Service, ScrubsSecretsEverywhereAndAddressesWhenThePolicySaysSo) {
  const std::string said = "mail ana@example.org the key " + kKey + " and card 4111 1111 1111 1111";
  add_meeting(said);
  add_dictation(said);
  add_snippet("deploy", said);
  for (const bool scrub_emails : {false, true}) {
    set_policy({.scrub_emails_in_context = scrub_emails});
    for (const std::string& text : {call("search_notes", R"({"query":")" + said + R"("})"),
                                    call("ask_notes", R"({"question":")" + said + R"("})"), call("list_snippets"),
                                    read("tq://notes"), read("tq://snippets"), read("tq://history/recent")}) {
      EXPECT_THAT(text, HasSubstr("the key [REDACTED_API_KEY] and card [REDACTED_CREDIT_CARD]"));
      EXPECT_THAT(text, Not(testing::AnyOf(HasSubstr(kKey), HasSubstr("4111 1111"), HasSubstr("\"um\""))));
      EXPECT_EQ(text.contains("ana@example.org"), !scrub_emails) << text;
    }
  }
  call("add_dictionary_term", R"({"term":"ana@example.org"})");
  EXPECT_THAT(read("tq://dictionary"), HasSubstr("ana@example.org"));
}

TEST_F(Service, ServesTheNewestTwoHundredMeetingsAndTwentyFiveDictations) {
  set_policy({.retention_policy = RetentionPolicy::Forever});
  std::vector<std::string> newest_meetings, newest_dictations;
  // Added oldest first, so that the store's own order would not pass for the newest first.
  for (int age = 200; age >= 0; --age) {
    const std::string said = "said " + std::to_string(age) + " days ago";
    add_meeting(said, age * 24h);
    if (age < 26) add_dictation(said, age * 24h);
    if (age < 200) newest_meetings.insert(newest_meetings.begin(), said);
    if (age < 25) newest_dictations.insert(newest_dictations.begin(), said);
  }
  EXPECT_EQ(texts(json(read("tq://notes")), "title"), newest_meetings);
  EXPECT_EQ(texts(json(read("tq://history/recent")), "final_text"), newest_dictations);
}

TEST_F(Service, FiltersSnippetsOnlyByWhatItWouldShow) {
  add_snippet("deploy", "Use " + kKey);
  add_snippet("gruß ä", "Hello", false);
  const auto listed = [&](const char* arguments) {
    return texts(json(call("list_snippets", arguments))["snippets"], "trigger_phrase");
  };
  EXPECT_THAT(listed(R"({"query":"sk-proj-a"})"), IsEmpty());
  EXPECT_THAT(listed(R"({"query":" USE [red"})"), ElementsAre("deploy"));
  EXPECT_THAT(listed(R"({"query":"GRU"})"), ElementsAre("gruß ä"));
  EXPECT_THAT(listed(R"({"query":"Ä"})"), IsEmpty());
  EXPECT_THAT(listed(R"({"enabled_only":true})"), ElementsAre("deploy"));
}

TEST_F(Service, AddsTrimmedTermsAndListsThemFilteredThenCut) {
  const Json added =
      json(call("add_dictionary_term", R"({"term":" K8s ","spoken_aliases":[" kube ","","kube","Kube"]})"));
  EXPECT_THAT(added.dump(), HasSubstr(R"("term":"K8s","spoken_aliases":["kube","kube","Kube"],)"
                                      R"("case_sensitive":false,"source":"manual","frequency":1,)"));
  std::string longest;
  while (longest.size() < 400) longest += "é";
  for (const std::string& term : {longest, std::string("Ada"), std::string("Kubelet")}) {
    call("add_dictionary_term", R"({"term":")" + term + R"("})");
  }
  const auto listed = [&](const char* arguments) {
    return texts(json(call("list_dictionary", arguments))["entries"], "term");
  };
  EXPECT_THAT(listed(R"({"query":" ","limit":9})"), ElementsAre("Ada", "K8s", "Kubelet", longest));
  EXPECT_THAT(listed(R"({"query":"KUBE","limit":1})"), ElementsAre("K8s"));
  EXPECT_EQ(call("list_dictionary", R"({"limit":0})"), "{\n  \"entries\": []\n}");
}

TEST_F(Service, BoundsTheAliasesAsItBoundsTheTerm) {
  const auto add = [&](const std::vector<std::string>& aliases) {
    return call("add_dictionary_term",
                std::format(R"({{"term":"Ada","spoken_aliases":{}}})", tq_base::to_json(aliases).dump()));
  };
  std::string longest;
  while (longest.size() < 400) longest += "é";
  // Blank aliases are dropped before they are counted.
  std::vector<std::string> most(32, "ada");
  most.push_back(" ");
  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {std::vector<std::string>(33, "ada"), "! spoken_aliases must hold at most 32 aliases, but holds 33"},
      {{"ada", longest + "e"}, "! each of spoken_aliases must be between 1 and 200 characters"},
      {{"ada", "Bearer abcdefghijklmnopqrstuvwxyz0123456789"},
       "! spoken_aliases rejected: an alias looks like a secret or sensitive credential"},
      {{"4111 1111 1111 1111"}, "! spoken_aliases rejected: an alias looks like a secret or sensitive credential"},
  };
  for (const auto& [aliases, message] : refused) EXPECT_EQ(add(aliases), message) << aliases.back();
  EXPECT_EQ(read("tq://dictionary"), "[]");
  for (const auto& aliases : {most, std::vector<std::string>{longest, "ada@example.org"}}) {
    EXPECT_THAT(add(aliases), Not(StartsWith("!")));
  }
}

TEST_F(Service, RefusesWritesBeforeAnyOtherCheckWhenReadOnly) {
  service = {store, true};
  for (const char* arguments : {R"({"term":"Ada"})", R"({"term":""})"}) {
    EXPECT_EQ(call("add_dictionary_term", arguments), "! read-only mode is active: add_dictionary_term is disabled");
  }
  EXPECT_EQ(read("tq://dictionary"), "[]");
}

TEST_F(Service, AStoreFailureIsAResultForAToolAndAnErrorForAResource) {
  must(db()->execute("DROP TABLE snippets"));
  EXPECT_THAT(call("list_snippets"), StartsWith("! storage error: database error: "));
  EXPECT_THAT(error_text(service.read_resource("tq://snippets")),
              StartsWith("-32603: storage error: database error: "));
}

}  // namespace
}  // namespace tq_mcp
