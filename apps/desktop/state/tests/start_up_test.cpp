#include "state/start_up.hpp"

#include <gmock/gmock.h>

#include "testing/core_rig.hpp"
#include "tq_mcp/registry.hpp"
#include "tq_security/db_key.hpp"
#include "tq_security/sealed_vault.hpp"
#include "tq_storage/repos/personalization.hpp"
#include "tq_test/log_capture.hpp"

namespace tq_desktop {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using tq_base::read_file;
using tq_test::error_text;
using tq_test::must;

class StartUpTest : public testing::Test {
 protected:
  TqResult<std::unique_ptr<AppState>> start() {
    return open_app_state(
        {.data_dir = dir.path(), .keychain = keychain, .bridge = tq_os_bridge::create_default_bridge()});
  }

  const tq_test::TempDir dir;
  const fs::path database = dir / "quelvo.db";
  const fs::path vault = dir / tq_security::kVaultFileName;
  const std::shared_ptr<tq_security::KeyStore> keychain = std::make_shared<tq_security::MemoryKeyStore>();
};

TEST_F(StartUpTest, ANewUserGetsAHotkeyAndFourTonesOnce) {
  must(start());
  const auto state = must(start());
  EXPECT_EQ(state->hotkey_config.copy().shortcut, "Control+Shift+Space");
  EXPECT_EQ(must(state->storage.with_conn(tq_storage::ToneProfilesRepo::list)).size(), 4u);
  EXPECT_GT(state->hardware.available_ram_mb, 0u);
  EXPECT_EQ(start_up_warning(*state), std::nullopt);
}

TEST_F(StartUpTest, ADatabaseWithoutItsKeyStopsTheStartAndIsLeftForWhenTheKeyIsBack) {
  const auto key = must(must(must(start())->key_store->get_secret(tq_security::kDbKeyAccount)));
  const std::string bytes = must(read_file(database));
  fs::remove(vault);
  EXPECT_THAT(error_text(start()), testing::StartsWith("storage error: "));
  EXPECT_FALSE(fs::exists(vault));
  EXPECT_TRUE(must(read_file(database)) == bytes);

  must(keychain->set_secret(tq_security::kDbKeyAccount, key.expose()));
  EXPECT_EQ(must(start())->db_path, database);
  EXPECT_TRUE(fs::exists(vault));
}

TEST_F(StartUpTest, WithADamagedVaultAndNoDatabaseNothingIsKeptAndTheUserIsTold) {
  dir.write(tq_security::kVaultFileName, "damaged");
  auto state = must(start());
  const fs::path throw_away = state->db_path;
  EXPECT_THAT(must(start_up_warning(*state)), HasSubstr("nothing will be kept"));
  state.reset();
  EXPECT_FALSE(fs::exists(throw_away) || fs::exists(database));
  EXPECT_EQ(must(read_file(vault)), "damaged");
}

TEST_F(StartUpTest, AFailureReportsItsOwnCauseAndNotTheRetrys) {
  must(must(start())->store_setting("hotkey_config", Json::object()));
  EXPECT_THAT(error_text(start()), HasSubstr("missing field `shortcut`"));
}

TEST_F(StartUpTest, AStoredMcpServerThatCannotBeRegisteredIsSkippedButKept) {
  must(must(start())->store_setting("mcp_servers", tq_test::json(R"([
    {"id":"shell","display_name":"S","transport":{"kind":"stdio","command":"bash"},"enabled":true},
    {"id":"node","display_name":"N","transport":{"kind":"stdio","command":"node"},"enabled":true}])")));
  const tq_test::LogCapture log;
  const auto state = must(start());
  EXPECT_THAT(log.text(), HasSubstr("skipped invalid stored MCP server server_id=shell error=\"invalid tool arguments: "
                                    "shell wrapper binary 'bash' is disallowed for MCP stdio execution\""));
  const auto servers = state->mcp_registry->server_snapshots();
  ASSERT_EQ(servers.size(), 1u);
  EXPECT_EQ(servers[0].config.id, "node");
  EXPECT_EQ(state->mcp_servers.copy().size(), 2u);
}

TEST(AuditLog, IsSanitizedAndABrokenChainStopsNothing) {
  CoreRig rig;
  const auto event =
      must(rig.state().record_audit(tq_types::AuditAction::ProviderInvoked, " ", "key sk-ant-0123456789abcdef"));
  EXPECT_EQ(event.actor, "system");
  EXPECT_EQ(event.metadata_summary, "key [REDACTED_API_KEY]");
  EXPECT_EQ(rig.state().audit_trail.lock()->events().size(), 1u);

  rig.execute_sql("UPDATE audit_events SET actor = 'someone else'");
  rig.restart();
  EXPECT_EQ(must(rig.state().record_audit(tq_types::AuditAction::ProviderInvoked, "test", "")).sequence, 1u);
}

}  // namespace
}  // namespace tq_desktop
