#include "tq_storage/rag.hpp"

#include "fixture.hpp"
#include "tq_storage/repos/notetaker.hpp"

namespace tq_storage {
namespace {

/// The further it leans, the further it is from `leaning(0)`.
std::vector<float> leaning(float amount) {
  std::vector<float> embedding(kEmbeddingDimensions);
  embedding[0] = 1;
  embedding[1] = amount;
  return embedding;
}

struct HybridSearch : DatabaseTest {
  /// A meeting of one segment. The segments' ids rise in the order in which they are added.
  NotetakerSession add(std::string text, std::optional<float> lean) {
    NotetakerSession session = meeting("Planning");
    session.segments = {segment(std::move(text), 1500)};
    session.segments[0].id.bytes[0] = added++;
    must(NotetakerRepo::upsert_session(db, session));
    if (lean) must(NotetakerRepo::upsert_segment_embedding(db, session.id, session.segments[0].id, leaning(*lean)));
    return session;
  }

  std::vector<std::string> excerpts(const RagQuery& query) {
    return each(&RagCitation::excerpt, must(hybrid_search_citations(db, query, leaning(0))));
  }

  std::uint8_t added = 0;
};

TEST(FullTextQuery, QuotesEachWordSoThatNoneIsAnOperator) {
  EXPECT_EQ(sanitize_fts5_query("Budget: Q3 roll-out?"), R"("Budget" OR "Q3" OR "roll" OR "out")");
  EXPECT_EQ(sanitize_fts5_query(R"(é_½ "NOT* text:É_½ not)"), R"("é_½" OR "NOT" OR "text")");
  EXPECT_EQ(sanitize_fts5_query(" ?! \""), std::nullopt);
}

TEST_F(HybridSearch, FusesBothRankingsAndBreaksTiesById) {
  add("budget", std::nullopt);
  add("nearest", 0);
  const NotetakerSession both = add("the budget is agreed", 1);
  add("far", 2);

  const auto found = must(hybrid_search_citations(db, {.question = "budget?", .top_k = 3}, leaning(0)));
  ASSERT_THAT(each(&RagCitation::excerpt, found), ElementsAre("the budget is agreed", "budget", "nearest"));
  EXPECT_EQ(found[0], (RagCitation{both.id, "Planning", both.segments[0].id, "You", 1500, "the budget is agreed",
                                   1.0f / 62 + 1.0f / 62}));
  EXPECT_EQ(found[1].score, 1.0f / 61);
  EXPECT_EQ(found[2].score, 1.0f / 61);
}

TEST_F(HybridSearch, KeepsBothRankingsToTheMeetingAskedFor) {
  add("budget one", 0);
  const Uuid wanted = add("budget two", 1).id;
  EXPECT_THAT(excerpts({"budget", wanted, 5}), ElementsAre("budget two"));
  EXPECT_THAT(excerpts({"budget", Uuid::random(), 5}), IsEmpty());
}

TEST_F(HybridSearch, RanksAQuestionThatEmbedsToZeros) {
  add("one", 0);
  add("two", 1);
  const std::vector<float> zeros(kEmbeddingDimensions);
  const auto hits = must(hybrid_search_notetaker(db, {.question = "?", .top_k = 5}, zeros, {}));
  ASSERT_THAT(each(&RagSegmentHit::score, hits), ElementsAre(1.0f / 61, 1.0f / 62));
  EXPECT_EQ(hits[0].vector_distance, 1.0f);
}

TEST_F(HybridSearch, RanksAQuestionWithoutWordsByThePiecesThatSegmentsHold) {
  const Uuid pottery = add("glaze 🔥", 0).id;
  add("🔥 and ✨ at once", 1);
  add("nothing of the kind", 2);
  const std::vector<float> zeros(kEmbeddingDimensions);
  const auto found = [&](const RagQuery& query) {
    return each(&RagCitation::excerpt, must(hybrid_search_citations(db, query, zeros)));
  };
  EXPECT_THAT(found({"✨ 🔥 🔥", std::nullopt, 5}), ElementsAre("🔥 and ✨ at once", "glaze 🔥"));
  EXPECT_THAT(found({"✨ 🔥", pottery, 5}), ElementsAre("glaze 🔥"));
  // With nothing held, the likeness ranking is all there is.
  EXPECT_THAT(found({"☂", std::nullopt, 5}), testing::SizeIs(3));
}

TEST_F(HybridSearch, EndsOnceStopped) {
  add("budget", 0);
  std::stop_source stop;
  stop.request_stop();
  EXPECT_EQ(error_text(hybrid_search_citations(db, {"budget", std::nullopt, 5}, leaning(0), stop.get_token())),
            "storage error: the search was stopped");
}

TEST_F(HybridSearch, SkipsASegmentThatIsGoneAndMovesNoneUp) {
  add("gone", 0);
  add("second", 1);
  add("third", 2);
  must(db.execute("DELETE FROM notetaker_segments WHERE text = 'gone'"));
  EXPECT_THAT(excerpts({.question = "zebra", .top_k = 2}), ElementsAre("second"));
}

TEST_F(HybridSearch, ChecksTheEmbeddingEvenWhenNothingIsWanted) {
  add("one", 0);
  EXPECT_THAT(excerpts({.question = "one", .top_k = 0}), IsEmpty());
  EXPECT_EQ(error_text(hybrid_search_citations(db, {.top_k = 0}, std::vector<float>(3))),
            "validation error: embedding dimension mismatch: got 3, expected 384");
}

}  // namespace
}  // namespace tq_storage
