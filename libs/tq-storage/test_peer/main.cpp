// tq-storage-peer FILE COUNT: saves COUNT dictations, each with an audit event, and prints every id once it is saved.

#include <cstdio>

#include "samples.hpp"
#include "tq_storage/db.hpp"
#include "tq_storage/migrations.hpp"
#include "tq_storage/repos/audit.hpp"
#include "tq_storage/retention.hpp"

namespace tq_storage {
namespace {

TqResult<void> write_dictations(const char* file, int count) {
  TQ_TRY(const auto pool, StoragePool::open(file, test_key(), 1));
  TQ_TRY(auto db, pool.get());
  TQ_CHECK(run_migrations(*db));
  while (count-- > 0) {
    const auto record = dictation(std::string(3000, 'x'));
    TQ_CHECK(RetentionEngine().save_dictation(*db, record));
    TQ_CHECK(AuditRepo::append(*db, tq_types::AuditAction::ProviderInvoked, "peer", record.id.to_string()));
    std::puts(record.id.to_string().c_str());
    std::fflush(stdout);
  }
  return {};
}

}  // namespace
}  // namespace tq_storage

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  // The second attempt shows whether a failure is remembered.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto written = tq_storage::write_dictations(argv[1], std::stoi(argv[2]));
    if (written) return attempt;
    std::puts(written.error().message.c_str());
  }
  return 1;
}
