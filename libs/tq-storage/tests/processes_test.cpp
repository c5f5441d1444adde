#include <random>
#include <thread>

#include "fixture.hpp"
#include "tq_base/environment.hpp"
#include "tq_base/process.hpp"
#include "tq_base/strings.hpp"
#include "tq_storage/repos/analytics.hpp"
#include "tq_storage/repos/audit.hpp"
#include "tq_storage/repos/dictations.hpp"
#include "tq_storage/repos/notetaker.hpp"

namespace tq_storage {
namespace {

namespace fs = std::filesystem;

struct SharedFile : testing::Test {
  tq_base::Command peer(int writes) const {
    return {.program = tq_base::executable_path().parent_path() / "tq-storage-peer",
            .arguments = {file, std::to_string(writes)},
            .working_directory = "/"};
  }

  /// Kills a busy writer some time after its `writes`-th write. Gives the ids of all that it acknowledged.
  std::string kill_writer(std::size_t writes, std::chrono::microseconds delay) const {
    const auto writer = must(tq_base::ChildProcess::spawn(peer(1'000'000)));
    std::string ids;
    const auto read_more = [&] {
      char buffer[4096];
      const std::size_t size = must(writer->read_output(buffer));
      ids.append(buffer, size);
      return size > 0;
    };
    while (tq_base::split_lines(ids).size() < writes) {
      if (!read_more()) tq_test::abandon("the writer gave up: " + ids);
    }
    std::this_thread::sleep_for(delay);
    writer->kill();
    while (read_more()) continue;
    return ids;
  }

  tq_test::TempDir folder;
  fs::path file = folder / "quelvo.db";
};

TEST_F(SharedFile, EveryAcknowledgedWriteSurvivesAKill) {
  std::mt19937 random(std::random_device{}());
  std::string acknowledged;
  for (int round = 0; round < 8; ++round) {
    acknowledged += kill_writer(1 + random() % 150, std::chrono::microseconds(random() % 3000));
  }

  Connection db = open_database(file);
  EXPECT_THAT(select_texts(db, "PRAGMA integrity_check"), ElementsAre("ok"));
  const auto events = must(AuditRepo::list_all(db));
  EXPECT_TRUE(verify_audit_chain(events));
  const auto audited = each(&AuditEvent::metadata_summary, events);
  for (const std::string_view id : tq_base::split_lines(acknowledged)) {
    EXPECT_TRUE(must(DictationsRepo::get(db, must(Uuid::parse(id))))) << id;
    EXPECT_TRUE(std::ranges::contains(audited, id)) << id;
  }
}

TEST_F(SharedFile, AWrongKeyLeavesACrashedWritersLogAlone) {
  kill_writer(3, 0us);
  const auto files = [&] {
    return must(tq_base::read_file(file)) + must(tq_base::read_file(folder / "quelvo.db-wal"));
  };
  const std::string before = files();
  EXPECT_THAT(error_text(StoragePool::open(file, EphemeralSecret("wrong"), 1)), HasSubstr("wrong key"));
  EXPECT_TRUE(files() == before);
}

TEST_F(SharedFile, TwoProcessesMigrateAndWriteTogether) {
  must(StoragePool::open(file, test_key(), 1));
  const auto first = must(tq_base::ChildProcess::spawn(peer(200)));
  const auto second = must(tq_base::ChildProcess::spawn(peer(200)));
  EXPECT_TRUE(must(first->wait()).success());
  EXPECT_TRUE(must(second->wait()).success());

  Connection db = open_database(file);
  const auto events = must(AuditRepo::list_all(db));
  EXPECT_EQ(events.size(), 400);
  EXPECT_TRUE(verify_audit_chain(events));
  EXPECT_EQ(count_rows(db, "dictations"), 400);
  EXPECT_EQ(must(AnalyticsRepo::compute_analytics_snapshot(db, kNoon.utc_date(), 0)).total_dictations, 400);
}

TEST_F(SharedFile, WhatReadsAndThenWritesWaitsForAnotherWriter) {
  Connection db = open_database(file), other = open_database(file);
  const auto expect_to_wait = [&](const std::function<void()>& work) {
    auto writing = must(other.begin_immediate());
    must(other.execute("UPDATE analytics_daily SET dictation_count = dictation_count + 1"));
    EXPECT_TRUE(waits_for_lock(work, [&] { must(writing.commit()); }));
  };
  const NotetakerSession session = meeting("Planning");
  must(AnalyticsRepo::record_dictation(db, dictation("")));

  expect_to_wait([&] { must(AnalyticsRepo::record_dictation(db, dictation(""))); });
  EXPECT_EQ(must(AnalyticsRepo::compute_analytics_snapshot(db, kNoon.utc_date(), 0)).total_dictations, 3);
  expect_to_wait([&] { must(NotetakerRepo::upsert_session(db, session)); });
  expect_to_wait([&] { EXPECT_TRUE(must(NotetakerRepo::delete_session(db, session.id))); });
}

TEST_F(SharedFile, AMissingVectorExtensionFailsEveryOpen) {
  tq_base::Command moved = peer(1);
  fs::create_directory(folder / "bin");
  fs::copy_file(moved.program, folder / "bin/peer");
  moved.program = folder / "bin/peer";
  const std::string refusal = "failed to register sqlite-vec auto extension (sqlite rc=14)\n";
  EXPECT_EQ(tq_base::run_process(moved).value().output, refusal + refusal);
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(SharedFile, PlainSqliteIsRefused) {
  tq_base::Command shadowed = peer(1);
  shadowed.environment = {{"LD_PRELOAD", "libsqlite3.so.0"}, {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
  EXPECT_THAT(tq_base::run_process(shadowed).value().output, HasSubstr("the linked SQLite is not SQLCipher"));
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace tq_storage
