#include <sqlite3.h>

#include "samples.hpp"
#include "tq_storage/db.hpp"
#include "tq_storage/migrations.hpp"
#include "tq_storage/repos/audit.hpp"
#include "tq_storage/repos/dictations.hpp"
#include "tq_storage/repos/notetaker.hpp"
#include "tq_storage/retention.hpp"
#include "tq_test/bench.hpp"
#include "tq_test/check.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_storage {
namespace {

using tq_test::median_ms;
using tq_test::must;

PooledConnection open_database(const tq_test::TempDir& folder) {
  PooledConnection db = must(must(StoragePool::open(folder / "quelvo.db", test_key(), 1)).get());
  must(run_migrations(*db));
  return db;
}

/// One dictation in 2,000 names Émile, so that a search for him reads the whole table.
void fill_history(Connection& db, int count) {
  auto transaction = must(db.begin_immediate());
  for (int index = 0; index < count; ++index) {
    auto record = dictation("Please send the quarterly report to the team by Friday, number " + std::to_string(index),
                            kNoon + std::chrono::seconds(index));
    if (index % 2000 == 0) record.final_text += ", and to Émile";
    record.raw_transcript = "um " + record.final_text;
    must(DictationsRepo::upsert(db, record));
  }
  must(transaction.commit());
}

std::size_t search_directly(Connection& db) {
  constexpr const char* kSql = R"(
      SELECT * FROM dictations
      WHERE unicode_lower(final_text) LIKE '%émile%' ESCAPE '\' OR unicode_lower(raw_transcript) LIKE '%émile%' ESCAPE '\'
         OR unicode_lower(app_bundle_id) LIKE '%émile%' ESCAPE '\'
      ORDER BY created_at_epoch_ms DESC LIMIT 100 OFFSET 0)";
  std::size_t rows = 0;
  const auto count_row = [](void* count, int, char**, char**) {
    ++*static_cast<std::size_t*>(count);
    return 0;
  };
  sqlite3_exec(db.handle(), kSql, count_row, &rows, nullptr);
  return rows;
}

void require(bool condition) {
  if (!condition) tq_test::abandon("the measured work gave a wrong result");
}

TQ_BENCHMARK(HistorySearch) {
  const tq_test::TempDir folder;
  PooledConnection db = open_database(folder);
  fill_history(*db, 100'000);
  const auto search = [&] {
    require(must(DictationsRepo::search(*db, {.query = "Émile", .limit = 100})).size() == 50);
  };
  return {.what = "History search, 100,000 dictations",
          .figure = median_ms(7, search),
          .reference = median_ms(7, [&] { require(search_directly(*db) == 50); }),
          .target = tq_test::at_most_times_reference(1.3)};
}

TQ_BENCHMARK(AuditAppend) {
  const tq_test::TempDir folder;
  PooledConnection db = open_database(folder);
  const auto append = [&] {
    must(AuditRepo::append(*db, tq_types::AuditAction::ProviderInvoked, "dictation_pipeline",
                           "mode=dictate app=org.example.mail tier=fast provider=local words=42 persisted=true"));
  };
  for (int index = 0; index < 10'000; ++index) append();
  const auto append_and_verify = [&] {
    append();
    require(tq_types::verify_audit_chain(must(AuditRepo::list_all(*db))));
  };
  return {.what = "Audit: append, then reload and verify 10,000 events",
          .figure = median_ms(21, append_and_verify),
          .target = tq_test::at_most(50)};
}

struct MeetingFileSizes {
  double after_first_mb = 0;
  double after_second_mb = 0;
};

double file_mb(Connection& db) {
  return static_cast<double>(must(
             db.query_value<std::uint64_t>("SELECT page_count * page_size FROM pragma_page_count, pragma_page_size"))) /
         1e6;
}

void store_meetings(Connection& db, int count, tq_base::Timestamp started_at) {
  for (int index = 0; index < count; ++index) {
    const tq_types::NotetakerSession session = thirty_second_meeting(started_at + std::chrono::seconds(index));
    must(NotetakerRepo::upsert_session(db, session));
    for (std::size_t piece = 0; piece < session.segments.size(); ++piece) {
      must(NotetakerRepo::upsert_segment_embedding(db, session.id, session.segments[piece].id,
                                                   embedding_along(piece + static_cast<std::size_t>(index))));
    }
  }
}

/// Two hundred short meetings, which the default retention then deletes, and two hundred more.
const MeetingFileSizes& meeting_file_sizes() {
  static const MeetingFileSizes sizes = [] {
    const tq_test::TempDir folder;
    PooledConnection db = open_database(folder);
    const tq_base::Timestamp now = kNoon + std::chrono::days(2);
    MeetingFileSizes measured;
    store_meetings(*db, 200, kNoon);
    measured.after_first_mb = file_mb(*db);
    require(must(RetentionEngine{}.purge_expired(*db, now)).sessions_deleted == 200);
    store_meetings(*db, 200, now);
    measured.after_second_mb = file_mb(*db);
    return measured;
  }();
  return sizes;
}

TQ_BENCHMARK(MeetingFileSize) {
  return {.what = "Database file, 200 meetings of 30 s",
          .figure = meeting_file_sizes().after_first_mb,
          .unit = "MB",
          .target = tq_test::at_most(20)};
}

TQ_BENCHMARK(MeetingFileSizeAfterRetention) {
  return {.what = "Database file, 200 more after retention deleted those",
          .figure = meeting_file_sizes().after_second_mb,
          .reference = meeting_file_sizes().after_first_mb,
          .unit = "MB",
          .target = tq_test::at_most_times_reference(1.05)};
}

}  // namespace
}  // namespace tq_storage
