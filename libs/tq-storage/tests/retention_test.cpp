#include "tq_storage/retention.hpp"

#include "fixture.hpp"

namespace tq_storage {
namespace {

namespace fs = std::filesystem;

struct Retention : DatabaseTest {
  /// Saves a dictation that has 60 bytes of audio in the file `name`.
  Uuid save_with_audio(const RetentionEngine& engine, const char* name, tq_base::Timestamp time) {
    const DictationRecord record = dictation(name, time);
    const DictationAudioMeta audio{.id = Uuid::random(),
                                   .dictation_id = record.id,
                                   .encrypted_file_path = folder.write(name, "audio"),
                                   .size_bytes = 60,
                                   .last_accessed_at = time};
    EXPECT_EQ(must(engine.save_dictation(db, record, audio)), SaveOutcome::Stored);
    return record.id;
  }

  Uuid save_meeting(tq_base::Timestamp time) {
    const NotetakerSession session = meeting("Planning", time);
    EXPECT_EQ(must(for_a_day.save_notetaker_session(db, session)), SaveOutcome::Stored);
    return session.id;
  }

  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& file : fs::directory_iterator(folder.path())) names.push_back(file.path().filename());
    return names;
  }

  tq_test::TempDir folder;
  const RetentionEngine ephemeral{.policy = RetentionPolicy::Ephemeral};
  const RetentionEngine for_a_day{.max_audio_bytes = 0, .policy = RetentionPolicy::TwentyFourHours};
  const RetentionEngine forever{.max_audio_bytes = 120, .policy = RetentionPolicy::Forever};
};

TEST_F(Retention, EphemeralStoresNothing) {
  EXPECT_EQ(must(ephemeral.save_dictation(db, dictation("Secret"))), SaveOutcome::NotStored);
  EXPECT_EQ(must(ephemeral.save_notetaker_session(db, meeting("Secret"))), SaveOutcome::NotStored);
  for (const char* table : {"dictations", "analytics_daily", "notetaker_sessions"}) EXPECT_EQ(count_rows(db, table), 0);
}

TEST_F(Retention, ADayPurgesOnlyWhatIsOlderAndNamesTheMeetings) {
  save_with_audio(for_a_day, "on the edge", kNoon - 24h);
  save_with_audio(for_a_day, "older", kNoon - 24h - 1ms);
  save_with_audio(for_a_day, "lost", kNoon - 25h);
  fs::remove(folder / "lost");
  save_meeting(kNoon - 24h);
  const Uuid expired = save_meeting(kNoon - 24h - 1ms);

  EXPECT_EQ(must(RetentionEngine{.window_secs = INT64_MAX}.purge_expired(db, kNoon)), PurgeReport{});
  EXPECT_EQ(must(for_a_day.purge_expired(db, kNoon)), (PurgeReport{.dictations_deleted = 2,
                                                                   .audio_files_removed = 1,
                                                                   .sessions_deleted = 1,
                                                                   .audio_bytes_removed = 120,
                                                                   .deleted_session_ids = {expired}}));
  EXPECT_THAT(files(), ElementsAre("on the edge"));
  EXPECT_THAT(select_texts(db, "SELECT final_text FROM dictations"), ElementsAre("on the edge"));
  EXPECT_EQ(count_rows(db, "notetaker_fts"), 2);
  EXPECT_EQ(must(db.query_value<std::uint64_t>("SELECT SUM(dictation_count) FROM analytics_daily")), 3);
}

TEST_F(Retention, EphemeralPurgesEverythingWhateverItsAge) {
  save_with_audio(for_a_day, "from the future", kNoon + 1h);
  const Uuid session = save_meeting(kNoon + 1h);
  EXPECT_EQ(must(ephemeral.purge_expired(db, kNoon)), (PurgeReport{1, 1, 1, 60, {session}}));
  for (const char* table : {"dictations", "dictation_audio", "notetaker_segments"}) EXPECT_EQ(count_rows(db, table), 0);
}

TEST_F(Retention, ForeverEvictsOnlyTheLeastRecentlyUsedAudio) {
  save_meeting(kNoon - 99h);
  save_with_audio(forever, "third", kNoon - 50h);
  const Uuid first = save_with_audio(forever, "first", kNoon - 70h);
  EXPECT_EQ(must(forever.enforce_audio_quota(db)), AudioQuotaReport{.remaining_bytes = 120});

  save_with_audio(forever, "second", kNoon - 60h);
  EXPECT_THAT(files(), testing::UnorderedElementsAre("second", "third"));
  EXPECT_EQ(must(DictationsRepo::get(db, first)).value().audio_asset_path, std::nullopt);

  const RetentionEngine tighter{.max_audio_bytes = 100, .policy = RetentionPolicy::Forever};
  EXPECT_EQ(must(tighter.purge_expired(db, kNoon)), (PurgeReport{.audio_files_removed = 1, .audio_bytes_removed = 60}));
  EXPECT_THAT(files(), ElementsAre("third"));
  EXPECT_EQ(count_rows(db, "dictations"), 3);
}

TEST_F(Retention, AFailedPurgeDeletesNothing) {
  save_with_audio(for_a_day, "kept", kNoon);
  must(db.execute("INSERT INTO notetaker_sessions VALUES ('damaged', '', '', 0, NULL, NULL, NULL, '[]')"));
  EXPECT_THAT(error_text(ephemeral.purge_expired(db, kNoon)), HasSubstr("invalid session uuid: "));
  EXPECT_EQ(count_rows(db, "dictations"), 1);
  EXPECT_THAT(files(), ElementsAre("kept"));
}

TEST_F(Retention, AFileThatCannotBeRemovedIsReported) {
  save_with_audio(for_a_day, "stuck", kNoon);
  fs::remove(folder / "stuck");
  fs::create_directory(folder / "stuck");
  EXPECT_THAT(error_text(ephemeral.purge_expired(db, kNoon)),
              HasSubstr("failed to remove expired audio file " + (folder / "stuck").string() + ": "));
  EXPECT_EQ(count_rows(db, "dictations"), 0);
}

}  // namespace
}  // namespace tq_storage
