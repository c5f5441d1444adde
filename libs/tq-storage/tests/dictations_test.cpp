#include "tq_storage/repos/dictations.hpp"

#include "fixture.hpp"
#include "tq_storage/repos/analytics.hpp"

namespace tq_storage {
namespace {

struct History : DatabaseTest {
  std::vector<std::string> found(const DictationSearchFilter& filter) {
    return each(&DictationRecord::final_text, must(DictationsRepo::search(db, filter)));
  }
};

TEST_F(History, StoresReplacesAndRemovesARecord) {
  const DictationRecord first = dictation("First");
  must(DictationsRepo::upsert(db, first));
  EXPECT_EQ(must(DictationsRepo::get(db, first.id)), first);

  const DictationRecord other{.id = first.id,
                              .guard_decision = ContextGuardDecision::hard_blocked(ContextBlockReason::BrowserUrlBar),
                              .audio_asset_path = "a.bin"};
  must(DictationsRepo::upsert(db, other));
  EXPECT_THAT(must(DictationsRepo::search(db, {.limit = 9, .to = other.created_at})), ElementsAre(other));

  EXPECT_TRUE(must(DictationsRepo::remove(db, first.id)));
  EXPECT_FALSE(must(DictationsRepo::remove(db, first.id)));
  EXPECT_EQ(must(DictationsRepo::get(db, first.id)), std::nullopt);
}

TEST_F(History, ASearchIsPlainTextInAnyCase) {
  for (const char* text : {"Ask Émile", "100% sure", "1000 sure", "a_b", "axb", "C:\\dir", "it's \"this\" OR that*"}) {
    must(DictationsRepo::upsert(db, dictation(text)));
  }
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"Émile", {"Ask Émile"}},
      {"  ASK émile ", {"Ask Émile"}},
      {"0% s", {"100% sure"}},
      {"a_b", {"a_b"}},
      {"\\", {"C:\\dir"}},
      {"'s \"this\" or that*", {"it's \"this\" OR that*"}},
      {"axb OR sure", {}},
      {"' OR 1=1 --", {}},
      {"?", {}},
  };
  for (const auto& [query, texts] : cases) EXPECT_EQ(found({.query = query, .limit = 9}), texts) << query;
  for (const char* in_all : {" ", "AS SPOKEN", "example.Mail"})
    EXPECT_EQ(found({.query = in_all, .limit = 9}).size(), 7);
}

TEST_F(History, FiltersCombineAndPageNewestFirst) {
  std::vector records{dictation("x1", kNoon + 1h), dictation("x3", kNoon + 3h), dictation("x2", kNoon + 2h),
                      dictation("y4", kNoon + 4h)};
  records[1].mode = DictationMode::Command;
  records[2].app_category = AppCategory::Terminal;
  for (const auto& record : records) must(DictationsRepo::upsert(db, record));

  EXPECT_THAT(found({.limit = 0}), IsEmpty());
  EXPECT_THAT(found({.limit = 2, .offset = 1}), ElementsAre("x3", "x2"));
  EXPECT_THAT(found({.limit = 9, .from = kNoon + 2h, .to = kNoon + 3h}), ElementsAre("x3", "x2"));
  EXPECT_THAT(found({.query = "y", .limit = 9, .mode = DictationMode::Command}), IsEmpty());
  EXPECT_THAT(found({.limit = 9, .mode = DictationMode::Scribe, .app_category = AppCategory::Email}),
              ElementsAre("y4", "x1"));
}

TEST_F(History, ADictationHasAtMostOneAudioEntry) {
  const DictationRecord record = dictation("Spoken");
  DictationAudioMeta audio{.dictation_id = record.id, .encrypted_file_path = "a", .size_bytes = 5, .created_at = kNoon};
  EXPECT_THAT(error_text(DictationsRepo::upsert_audio_meta(db, audio)), HasSubstr("FOREIGN KEY"));
  must(DictationsRepo::upsert(db, record));
  must(DictationsRepo::upsert_audio_meta(db, audio));
  must(DictationsRepo::upsert_audio_meta(db, {.dictation_id = record.id, .encrypted_file_path = "b", .size_bytes = 7}));

  EXPECT_EQ(must(DictationsRepo::total_audio_bytes(db)), 7);
  EXPECT_EQ(must(DictationsRepo::get(db, record.id))->audio_asset_path, "b");
  EXPECT_EQ(must(db.query_value<tq_base::Timestamp>("SELECT created_at FROM dictation_audio")), kNoon);
  must(DictationsRepo::remove(db, record.id));
  EXPECT_EQ(must(DictationsRepo::total_audio_bytes(db)), 0);
}

struct Analytics : DatabaseTest {
  void record(tq_base::Timestamp time, std::uint32_t words, std::uint64_t audio_ms,
              AppCategory category = AppCategory::Email) {
    must(AnalyticsRepo::record_dictation(db, {.created_at = time,
                                              .app_category = category,
                                              .audio_duration_ms = audio_ms,
                                              .word_count = words,
                                              .fillers_removed = 2}));
  }

  AnalyticsSnapshot snapshot(tq_base::Timestamp now = kNoon, std::size_t recent_days = 2) {
    return must(AnalyticsRepo::compute_analytics_snapshot(db, now.utc_date(), recent_days));
  }
};

TEST_F(Analytics, SumsTheDaysAndTheCategories) {
  record(kNoon - 48h, 10, 10'000);
  record(kNoon - 24h, 20, 20'000, AppCategory::Social);
  record(kNoon, 10, 10'000);
  record(kNoon, 50, 20'000, AppCategory::CodeIde);
  record(kNoon, 0, 0, AppCategory::Terminal);
  record(kNoon, 45, 0);
  EXPECT_EQ(tq_base::to_json(snapshot()).dump(), tq_test::json(R"({
      "total_dictations": 6, "total_words": 135, "average_wpm": 135.0, "time_saved_seconds": 120,
      "current_streak_days": 3, "longest_streak_days": 3, "fillers_eliminated": 12,
      "words_by_category": [["email", 65], ["code_ide", 50], ["social", 20], ["terminal", 0]],
      "recent_days": [
        {"date": "2025-06-05", "dictation_count": 4, "total_words": 105, "total_audio_ms": 30000,
         "fillers_removed": 8, "average_wpm": 210.0},
        {"date": "2025-06-04", "dictation_count": 1, "total_words": 20, "total_audio_ms": 20000,
         "fillers_removed": 2, "average_wpm": 60.0}]})")
                                                     .dump());
}

TEST_F(Analytics, SpeedAndTimeSavedAreNeverNegativeOrInfinite) {
  EXPECT_EQ(snapshot().average_wpm, 0);
  record(kNoon, 101, 0);
  EXPECT_EQ(snapshot().average_wpm, 0);
  EXPECT_EQ(snapshot().time_saved_seconds, 135);
  record(kNoon, 0, 600'000);
  EXPECT_EQ(snapshot().time_saved_seconds, 0);
}

TEST_F(Analytics, StreaksCountUtcDaysAndLastThroughTheNextDay) {
  for (const auto ago : {96h, 72h, 48h}) record(kNoon - ago, 1, 1);
  must(db.execute("INSERT INTO analytics_daily VALUES ('2025-06-04', 0, 9, 0, 0, '{}')"));
  const auto evening_in_california = at("2025-06-04T18:00:00-08:00");
  record(evening_in_california, 1, 1);

  EXPECT_EQ(snapshot().longest_streak_days, 3);
  EXPECT_EQ(snapshot(evening_in_california).current_streak_days, 1);
  EXPECT_EQ(snapshot(kNoon + 24h).current_streak_days, 1);
  EXPECT_EQ(snapshot(kNoon + 48h).current_streak_days, 0);

  must(db.execute("UPDATE analytics_daily SET date = 'June' WHERE date = '2025-06-04'"));
  EXPECT_THAT(error_text(AnalyticsRepo::compute_analytics_snapshot(db, {}, 0)),
              HasSubstr("invalid stored analytics date 'June': "));
}

}  // namespace
}  // namespace tq_storage
