#include "tq_storage/repos/notetaker.hpp"

#include "fixture.hpp"

namespace tq_storage {
namespace {

struct Meetings : DatabaseTest {
  std::vector<std::string> matching(const char* words) {
    return select_texts(db, "SELECT text FROM notetaker_fts WHERE notetaker_fts MATCH ?1 ORDER BY text", {words});
  }
};

TEST_F(Meetings, AreListedNewestFirstWithTheirSegmentsInOrder) {
  const NotetakerSession oldest{.id = Uuid::random(), .title = "Empty", .started_at = kNoon - 2h};
  NotetakerSession middle = meeting("Planning", kNoon - 1h);
  middle.ended_at = kNoon;
  middle.tapped_process_name = "calls";
  middle.summary_markdown = "# Notes";
  middle.action_items = {"ship \"it\""};
  middle.segments[1].confidence.reset();
  NotetakerSession unordered = middle;
  std::ranges::reverse(unordered.segments);
  for (const auto& session : {oldest, meeting("Newest"), unordered}) must(NotetakerRepo::upsert_session(db, session));

  EXPECT_THAT(must(NotetakerRepo::list_sessions(db, 2, 1)), ElementsAre(middle, oldest));
  EXPECT_THAT(must(NotetakerRepo::list_sessions(db, 0, 0)), IsEmpty());
  EXPECT_EQ(must(NotetakerRepo::get_session(db, Uuid::random())), std::nullopt);

  EXPECT_FALSE(must(NotetakerRepo::update_summary(db, Uuid::random(), "", {})));
  middle.summary_markdown = "# Better";
  middle.action_items = {"rest"};
  EXPECT_TRUE(must(NotetakerRepo::update_summary(db, middle.id, "# Better", {"rest"})));
  EXPECT_EQ(must(NotetakerRepo::get_session(db, middle.id)), middle);
}

TEST_F(Meetings, SegmentsComeBackInTheOrderOfTheRecording) {
  // By start, end and speaker, the local user last, as a meeting holds them in memory; equals in order of arrival.
  NotetakerSession session = meeting("Planning");
  session.segments.clear();
  const auto add = [&](std::uint64_t start_ms, std::uint64_t end_ms, bool is_local_user) {
    DiarizedSegment piece = segment(std::to_string(session.segments.size()), start_ms);
    piece.end_ms = end_ms;
    piece.speaker.is_local_user = is_local_user;
    session.segments.push_back(piece);
  };
  for (int tie = 0; tie < 4; ++tie) add(0, 900, false);
  for (int tie = 0; tie < 4; ++tie) add(0, 900, true);
  add(0, 1200, false);
  add(500, 600, true);
  NotetakerSession first_save = session;
  std::erase_if(first_save.segments, [](const DiarizedSegment& piece) { return piece.text == "1"; });
  must(NotetakerRepo::upsert_session(db, first_save));
  EXPECT_THAT(each(&DiarizedSegment::text, must(NotetakerRepo::list_segments(db, session.id))),
              ElementsAre("0", "2", "3", "4", "5", "6", "7", "8", "9"));
  // Segment "1" arrives later than those like it, and so goes after them.
  must(NotetakerRepo::upsert_session(db, session));
  EXPECT_THAT(each(&DiarizedSegment::text, must(NotetakerRepo::list_segments(db, session.id))),
              ElementsAre("0", "2", "3", "1", "4", "5", "6", "7", "8", "9"));
}

TEST_F(Meetings, SavingAgainKeepsTheSearchRowsInStepAndRemovesNoSegment) {
  NotetakerSession session = meeting("Planning");
  must(NotetakerRepo::upsert_session(db, session));
  session.title = "Renamed";
  session.started_at = kNoon + 1h;
  session.segments[0].text = "the budget is cut";
  session.segments[1].speaker.display_name = "Ada";
  session.segments.push_back(segment("thanks", 2000));
  must(NotetakerRepo::upsert_session(db, session));
  NotetakerSession shorter = session;
  shorter.segments.pop_back();
  must(NotetakerRepo::upsert_session(db, shorter));

  EXPECT_EQ(must(NotetakerRepo::get_session(db, session.id)), session);
  EXPECT_THAT(matching("budget OR ada OR thanks"), ElementsAre("thanks", "the budget is cut", "we ship on friday"));
  EXPECT_EQ(count_rows(db, "notetaker_fts"), 3);
  EXPECT_EQ(count_rows(db, "notetaker_segments WHERE created_at_epoch_ms = " + std::to_string(kNoon.epoch_ms())), 2);
}

TEST_F(Meetings, AFailedSaveLeavesNothing) {
  must(db.execute_batch(R"(CREATE TRIGGER refuse BEFORE INSERT ON notetaker_segments WHEN new.start_ms > 0
                           BEGIN SELECT RAISE(ABORT, 'refused'); END)"));
  EXPECT_THAT(error_text(NotetakerRepo::upsert_session(db, meeting("Planning"))), HasSubstr("refused"));
  for (const char* table : {"notetaker_sessions", "notetaker_segments", "notetaker_fts"}) {
    EXPECT_EQ(count_rows(db, table), 0) << table;
  }
}

TEST_F(Meetings, EmbeddingsAreReplacedAndSearchedByCosine) {
  const NotetakerSession stored = meeting("Planning");
  must(NotetakerRepo::upsert_session(db, stored));
  const Uuid session = stored.id, near = stored.segments[0].id, far = stored.segments[1].id;
  must(NotetakerRepo::upsert_segment_embedding(db, session, far, embedding_along(0)));
  must(NotetakerRepo::upsert_segment_embedding(db, session, near, embedding_along(1)));
  must(NotetakerRepo::upsert_segment_embedding(db, session, near, embedding_along(2)));
  EXPECT_FALSE(NotetakerRepo::upsert_segment_embedding(db, session, near, std::vector<float>(383)));

  EXPECT_THAT(select_texts(db, R"(SELECT segment_id || ' ' || distance FROM notetaker_vec
                                  WHERE embedding MATCH ?1 AND k = 5 AND session_id = ?2 ORDER BY distance)",
                           {Blob{must(embedding_to_le_bytes(embedding_along(2)))}, session}),
              ElementsAre(near.to_string() + " 0.0", far.to_string() + " 1.0"));
}

TEST_F(Meetings, DeletingOneTakesAllItsRowsAndNoOthers) {
  const NotetakerSession doomed = meeting("Doomed"), kept = meeting("Kept");
  for (const NotetakerSession& session : {doomed, kept}) {
    must(NotetakerRepo::upsert_session(db, session));
    must(NotetakerRepo::upsert_segment_embedding(db, session.id, session.segments[0].id, embedding_along(0)));
  }
  EXPECT_TRUE(must(NotetakerRepo::delete_session(db, doomed.id)));
  EXPECT_FALSE(must(NotetakerRepo::delete_session(db, doomed.id)));
  // Its indexing was still under way.
  must(NotetakerRepo::upsert_segment_embedding(db, doomed.id, doomed.segments[1].id, embedding_along(0)));
  for (const std::string table : {"notetaker_segments", "notetaker_fts", "notetaker_vec"}) {
    EXPECT_THAT(select_texts(db, "SELECT DISTINCT session_id FROM " + table), ElementsAre(kept.id.to_string()));
  }
}

TEST_F(Meetings, AShortMeetingsVectorsTakeLittleSpace) {
  const tq_test::TempDir folder;
  Connection on_disk = open_database(folder / "quelvo.db");
  const auto file_bytes = [&] {
    return must(
        on_disk.query_value<std::uint64_t>("SELECT page_count * page_size FROM pragma_page_count, pragma_page_size"));
  };
  const NotetakerSession session = thirty_second_meeting();
  must(NotetakerRepo::upsert_session(on_disk, session));
  const std::uint64_t before = file_bytes();
  for (std::size_t index = 0; index < session.segments.size(); ++index) {
    must(NotetakerRepo::upsert_segment_embedding(on_disk, session.id, session.segments[index].id,
                                                 embedding_along(index)));
  }
  EXPECT_LT(file_bytes() - before, 100'000u);
}

TEST_F(Meetings, TheWordsOfADeletedMeetingLeaveTheSearchIndex) {
  NotetakerSession doomed = meeting("Doomed");
  doomed.segments[0].text = "xylophone";
  for (const NotetakerSession& session : {doomed, meeting("Kept")}) must(NotetakerRepo::upsert_session(db, session));
  const std::string blocks_with_the_word = "notetaker_fts_data WHERE instr(block, CAST('xylophone' AS BLOB))";
  ASSERT_GT(count_rows(db, blocks_with_the_word), 0);

  must(NotetakerRepo::delete_session(db, doomed.id));
  EXPECT_EQ(count_rows(db, blocks_with_the_word), 0);
  EXPECT_THAT(matching("budget"), ElementsAre("the budget is agreed"));
}

}  // namespace
}  // namespace tq_storage
