#include "fixture.hpp"

#include <sqlite3.h>

#include "tq_storage/migrations.hpp"

namespace tq_storage {

Connection open_database(const std::optional<std::filesystem::path>& file) {
  must(ensure_sqlite_vec_registered());
  Connection db = must(open_configured_connection(file, test_key()));
  must(run_migrations(db));
  return db;
}

std::uint64_t count_rows(Connection& db, const std::string& table) {
  return must(db.query_value<std::uint64_t>("SELECT count(*) FROM " + table));
}

std::vector<std::string> select_texts(Connection& db, std::string_view sql, const Parameters& parameters) {
  return must(db.query(sql, parameters, first_column<std::string>));
}

bool waits_for_lock(const std::function<void()>& work, const std::function<void()>& release) {
  static const std::function<void()>* pending = nullptr;
  pending = &release;
  sqlite3_vfs* const vfs = sqlite3_vfs_find(nullptr);
  const auto real_sleep = std::exchange(vfs->xSleep, [](sqlite3_vfs*, int microseconds) {
    if (pending) (*std::exchange(pending, nullptr))();
    return microseconds;
  });
  const tq_base::ScopeExit restore([&] { vfs->xSleep = real_sleep; });
  work();
  return std::exchange(pending, nullptr) == nullptr;
}

}  // namespace tq_storage
