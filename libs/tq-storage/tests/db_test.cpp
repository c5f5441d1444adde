#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

#include "fixture.hpp"
#include "tq_base/process.hpp"
#include "tq_storage/repos/dictations.hpp"

namespace tq_storage {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCannotUnlock =
    "storage error: failed to unlock SQLCipher database (wrong key or corrupt file): ";

struct DatabaseFile : testing::Test {
  tq_test::TempDir folder;
  fs::path file = folder / "quelvo.db";
};

/// As the user who owns the files, without root's power to ignore their permissions.
void run_unprivileged(const std::function<void()>& work) {
  std::jthread([&] {
    __user_cap_header_struct this_thread{.version = _LINUX_CAPABILITY_VERSION_3};
    __user_cap_data_struct none[2]{};
    ASSERT_EQ(syscall(SYS_capset, &this_thread, none), 0);
    work();
  }).join();
}

TEST_F(DatabaseFile, HoldsNoPlainTextAndOpensInTheSqlcipherProgram) {
  const auto expect_unreadable = [](const fs::path& path) {
    const std::string bytes = must(tq_base::read_file(path));
    EXPECT_FALSE(bytes.empty());
    for (const char* text : {"my private words", "SQLite format", "CREATE TABLE"}) EXPECT_FALSE(bytes.contains(text));
  };
  {
    Connection db = open_database(file);
    must(DictationsRepo::upsert(db, dictation("my private words")));
    expect_unreadable(folder / "quelvo.db-wal");
  }
  expect_unreadable(file);

  const auto shown =
      tq_base::run_process({.program = "sqlcipher", .arguments = {file}},
                           {.input = "PRAGMA key = 'it''s the key'; SELECT final_text FROM dictations;"});
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->output, "ok\nmy private words\n");
}

TEST_F(DatabaseFile, AWrongKeyOrDamageIsAClearErrorAndChangesNothing) {
  open_database(file);
  const std::string whole = must(tq_base::read_file(file));
  const struct {
    std::string bytes;
    const char* key;
  } cases[] = {
      {whole, "its the key"},
      {whole.substr(0, whole.size() / 2), "it's the key"},
      {whole.substr(0, 100), "it's the key"},
      {std::string(8192, 'x'), "it's the key"},
  };
  for (const auto& [bytes, key] : cases) {
    folder.write("quelvo.db", bytes);
    EXPECT_THAT(error_text(StoragePool::open(file, EphemeralSecret(key), 4)), StartsWith(kCannotUnlock));
    EXPECT_TRUE(must(tq_base::read_file(file)) == bytes) << bytes.size();
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 1) << bytes.size();
  }
}

TEST_F(DatabaseFile, AnEmptyKeyOrAnUnwritableFolderLeavesNothingBehind) {
  EXPECT_EQ(error_text(StoragePool::open(folder / "new/quelvo.db", EphemeralSecret(""), 4)),
            "storage error: encryption key must not be empty");
  fs::permissions(folder.path(), fs::perms::owner_write, fs::perm_options::remove);
  run_unprivileged([&] {
    EXPECT_EQ(
        error_text(StoragePool::open(folder / "new/quelvo.db", test_key(), 4)),
        "storage error: failed to create database directory " + (folder / "new").string() + ": Permission denied");
    EXPECT_EQ(error_text(StoragePool::open(file, test_key(), 4)),
              "storage error: database error: unable to open database file: " + file.string());
  });
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST_F(DatabaseFile, OpeningWaitsForTheOtherProgramsLock) {
  std::optional<Connection> other = open_database(file);
  must(other->execute_batch("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE"));
  EXPECT_TRUE(waits_for_lock([&] { must(StoragePool::open(file, test_key(), 1)); }, [&] { other.reset(); }));
}

TEST_F(DatabaseFile, ThePoolOpensLazilyAndReusesTheLastConnectionReturned) {
  const auto pool = must(StoragePool::open(folder / "made/for/it.db", test_key(), 2));
  const auto moved_away = [&](const std::function<void()>& work) {
    fs::rename(folder / "made", folder / "moved");
    work();
    fs::rename(folder / "moved", folder / "made");
  };
  std::optional<PooledConnection> first, second;
  moved_away([&] {
    first.emplace(must(pool.get()));
    EXPECT_THAT(error_text(pool.get()), HasSubstr("unable to open database file"));
  });
  // The failure has not used up the second place.
  second.emplace(must(pool.get()));
  EXPECT_THAT(select_texts(**second, R"(
      SELECT foreign_keys || journal_mode || synchronous || ' ' || timeout || unicode_lower(' É') || LOWER('É')
      FROM pragma_foreign_keys, pragma_journal_mode, pragma_synchronous, pragma_busy_timeout)"),
              ElementsAre("1wal1 5000 éÉ"));

  const sqlite3* const warmest = (*first)->handle();
  second.reset();
  first.reset();
  EXPECT_EQ(must(pool.get())->handle(), warmest);
}

TEST_F(DatabaseFile, AnExhaustedPoolMakesBorrowersTakeTurns) {
  const auto pool = must(StoragePool::open(file, test_key(), 0));
  // A temporary table belongs to one connection.
  must(must(pool.get())->execute_batch("CREATE TEMP TABLE turns (one)"));
  std::vector<std::jthread> borrowers;
  for (int index = 0; index < 4; ++index) {
    borrowers.emplace_back([pool] {
      const auto take_turn = [](Connection& db) { return db.execute("INSERT INTO turns VALUES (1)"); };
      for (int turn = 0; turn < 200; ++turn) EXPECT_TRUE(pool.with_conn(take_turn));
    });
  }
  borrowers.clear();
  EXPECT_EQ(count_rows(*must(pool.get()), "turns"), 800);
}

TEST_F(DatabaseFile, ABorrowedConnectionOutlivesItsPool) {
  PooledConnection db = must(must(StoragePool::open(file, test_key(), 1)).get());
  EXPECT_EQ(count_rows(*db, "sqlite_master"), 0);
}

}  // namespace
}  // namespace tq_storage
