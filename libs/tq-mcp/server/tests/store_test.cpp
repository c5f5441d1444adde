#include <thread>

#include "fixture.hpp"
#include "tq_mcp/server/memory_store.hpp"

namespace tq_mcp {
namespace {

DictionaryEntry entry(std::string term, std::vector<std::string> aliases = {}, std::uint32_t frequency = 1) {
  return {.id = Uuid::random(), .term = std::move(term), .spoken_aliases = std::move(aliases), .frequency = frequency};
}

TEST(ExtractiveAnswer, NumbersTheExcerptsWithTheirTimes) {
  const std::vector<RagCitation> citations{
      {.session_title = "Plan", .speaker_name = "Ana", .start_ms = 3'725'000, .excerpt = "*late*"},
      {.session_title = "Sync", .speaker_name = "Bo", .excerpt = "early"}};
  const RagAnswer answer = build_extractive_rag_answer("when?", citations);
  EXPECT_EQ(answer.answer_markdown,
            "Grounded meeting excerpts matching your query:\n"
            "- [C1] (Plan 62:05, Ana): *late*\n"
            "- [C2] (Sync 00:00, Bo): early");
  EXPECT_EQ(answer.citations, citations);
}

TEST(MemoryStore, MergesTermsAndAliasesThatDifferInAsciiCase) {
  InMemoryMcpStore store;
  DictionaryEntry first = must(store.add_dictionary_term(entry("Kubé", {"K8s"}, UINT32_MAX - 1), {}));
  first.spoken_aliases.push_back("kube");
  first.frequency = UINT32_MAX;
  EXPECT_EQ(must(store.add_dictionary_term(entry("KUBé", {"k8s", "kube", "KUBE"}), {})), first);
  EXPECT_EQ(must(store.add_dictionary_term(entry("kubé"), {})), first);
  const DictionaryEntry other = must(store.add_dictionary_term(entry("KubÉ"), {}));
  EXPECT_THAT(must(store.list_dictionary()), ElementsAre(first, other));
}

TEST(MemoryStore, FindsNothingAndRefusesABlankQuestion) {
  const InMemoryMcpStore store;
  EXPECT_EQ(must(store.ask_notes({.question = "budget"}, {})).answer_markdown,
            "No relevant meeting transcript segments were found for that question.");
  EXPECT_EQ(error_text(store.search_notes({.question = " "}, {})),
            "storage error: validation error: RAG query question must not be empty");
}

TEST_F(DatabaseStoreTest, ServesOnlyWhatThePolicyOfTheMomentKeeps) {
  for (const auto age : {86'400s, 86'401s}) {
    add_meeting("budget", age);
    add_dictation("budget", age);
  }
  const auto served = [&] {
    return std::array{must(store->list_notes()).size(), must(store->list_recent_history(25)).size(),
                      must(store->search_notes({.question = "budget", .top_k = 5}, {})).size()};
  };
  EXPECT_THAT(served(), testing::Each(1));
  set_policy({.retention_policy = RetentionPolicy::Forever});
  EXPECT_THAT(served(), testing::Each(2));
  set_policy({.retention_policy = RetentionPolicy::Ephemeral});
  EXPECT_THAT(served(), testing::Each(0));
}

TEST_F(DatabaseStoreTest, ExpiredCitationsStillCountTowardsTheCut) {
  add_meeting("budget", 48h, 3);
  add_meeting("the budget and more", 0s, 5);
  EXPECT_THAT(must(store->search_notes({.question = "budget", .top_k = 5}, {})), SizeIs(2));
}

TEST_F(DatabaseStoreTest, AnUnreadablePolicyServesNoNotesAndScrubsAddresses) {
  EXPECT_FALSE(store->scrub_emails());
  must(SettingsRepo::set_raw(*db(), setting_keys::kPrivacyPolicy, "{"));
  EXPECT_TRUE(store->scrub_emails());
  EXPECT_THAT(error_text(store->list_notes()), StartsWith("storage error: invalid stored JSON"));
}

TEST_F(DatabaseStoreTest, MergesOnlyTheExactTerm) {
  DictionaryEntry first = must(store->add_dictionary_term(entry("Kube", {"K8s"}), {}));
  first.spoken_aliases.push_back("cube");
  first.frequency = 2;
  EXPECT_EQ(must(store->add_dictionary_term(entry("Kube", {"k8s", "cube"}), {})), first);
  const DictionaryEntry other = must(store->add_dictionary_term(entry("kube"), {}));
  EXPECT_THAT(must(store->list_dictionary()), ElementsAre(first, other));
}

TEST_F(DatabaseStoreTest, SimultaneousAdditionsLoseNoAlias) {
  constexpr std::size_t kEach = 50;
  // Both connections are opened beforehand, so that the writers really meet.
  std::ignore = std::pair(db(), db());
  const auto add_aliases = [&](std::string prefix) {
    for (std::size_t n = 0; n < kEach; ++n) {
      EXPECT_TRUE(store->add_dictionary_term(entry("Kube", {prefix + std::to_string(n)}), {}));
    }
  };
  {
    const std::jthread a(add_aliases, "a"), b(add_aliases, "b");
  }
  const DictionaryEntry stored = must(store->list_dictionary()).at(0);
  EXPECT_THAT(stored.spoken_aliases, SizeIs(2 * kEach));
  EXPECT_EQ(stored.frequency, 2 * kEach);
}

TEST_F(DatabaseStoreTest, AFailedAdditionIsRolledBack) {
  must(
      db()->execute_batch("CREATE TRIGGER full AFTER INSERT ON dictionary_entries WHEN new.term = 'bad' "
                          "BEGIN SELECT RAISE(FAIL, 'no room'); END"));
  EXPECT_THAT(error_text(store->add_dictionary_term(entry("bad"), {})), HasSubstr("no room"));
  const DictionaryEntry good = must(store->add_dictionary_term(entry("good"), {}));
  EXPECT_THAT(must(store->list_dictionary()), ElementsAre(good));
}

TEST_F(DatabaseStoreTest, AStoppedAdditionIsRolledBackToo) {
  const DictionaryEntry first = must(store->add_dictionary_term(entry("Kube", {"K8s"}), {}));
  std::stop_source stop;
  stop.request_stop();
  for (const char* term : {"Kube", "Ada"}) {
    EXPECT_THAT(error_text(store->add_dictionary_term(entry(term, {"cube"}), stop.get_token())),
                HasSubstr("nothing was stored"));
  }
  EXPECT_THAT(must(store->list_dictionary()), ElementsAre(first));
}

}  // namespace
}  // namespace tq_mcp
