#pragma once

#include <gmock/gmock.h>

#include "tq_mcp/server/database_store.hpp"
#include "tq_storage/encrypted_db.hpp"
#include "tq_storage/repos/dictations.hpp"
#include "tq_storage/repos/notetaker.hpp"
#include "tq_storage/repos/personalization.hpp"
#include "tq_storage/repos/settings.hpp"
#include "tq_test/check.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_mcp {

using namespace std::chrono_literals;
using namespace tq_storage;
using namespace tq_types;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::SizeIs;
using testing::StartsWith;
using tq_base::Json;
using tq_base::Uuid;
using tq_test::error_text;
using tq_test::json;
using tq_test::must;

struct DatabaseStoreTest : testing::Test {
  /// Every text of it is `said`.
  Uuid add_meeting(const std::string& said, std::chrono::seconds age = 0s, std::size_t segments = 1) {
    NotetakerSession session{.id = Uuid::random(),
                             .title = said,
                             .started_at = clock.now() - age,
                             .ended_at = clock.now(),
                             .summary_markdown = said,
                             .action_items = {said}};
    while (session.segments.size() < segments) {
      session.segments.push_back({.id = Uuid::random(), .speaker = {.display_name = "Ana"}, .text = said});
    }
    must(NotetakerRepo::upsert_session(*db(), session));
    return session.id;
  }

  void add_dictation(const std::string& said, std::chrono::seconds age = 0s) {
    must(DictationsRepo::upsert(
        *db(), {.id = Uuid::random(), .created_at = clock.now() - age, .raw_transcript = "um", .final_text = said}));
  }

  void add_snippet(std::string trigger, std::string expansion, bool enabled = true) {
    must(SnippetsRepo::upsert(*db(), {Uuid::random(), std::move(trigger), std::move(expansion), enabled}));
  }

  void set_policy(const PrivacyPolicyConfig& policy) { must(SettingsRepo::set_privacy_policy(*db(), policy)); }
  PooledConnection db() { return must(pool.get()); }

  const tq_test::TempDir dir;
  const tq_base::ManualClock clock{tq_base::Timestamp::from_epoch_ms(1'750'000'000'000)};
  const StoragePool pool = must(EncryptedDb::open(dir / "notes.db", EphemeralSecret("key"))).pool;
  const std::shared_ptr<SqlCipherMcpStore> store = std::make_shared<SqlCipherMcpStore>(pool, clock);
};

}  // namespace tq_mcp
