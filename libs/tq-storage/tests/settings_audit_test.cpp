#include "fixture.hpp"
#include "tq_storage/repos/audit.hpp"
#include "tq_storage/repos/settings.hpp"

namespace tq_storage {
namespace {

using Settings = DatabaseTest;

TEST_F(Settings, KeepTheLastValueOfEachKey) {
  EXPECT_EQ(must(SettingsRepo::get_json<bool>(db, "start_in_tray")), std::nullopt);
  must(SettingsRepo::set_json(db, "start_in_tray", true));
  must(SettingsRepo::set_json(db, "start_in_tray", false));
  must(SettingsRepo::set_json(db, "hotkey_config", HotkeyConfig{.shortcut = "F9"}));
  EXPECT_EQ(must(SettingsRepo::get_raw(db, "start_in_tray")), "false");
  EXPECT_EQ(must(SettingsRepo::get_json<HotkeyConfig>(db, "hotkey_config")), HotkeyConfig{.shortcut = "F9"});
}

TEST_F(Settings, ThePrivacyPolicyIsTheDefaultOnlyWhileAbsent) {
  EXPECT_EQ(must(SettingsRepo::get_privacy_policy(db)), PrivacyPolicyConfig{});
  const PrivacyPolicyConfig strict{.air_gapped_local_only = true, .custom_blocked_bundles = {"org.example.diary"}};
  must(SettingsRepo::set_privacy_policy(db, strict));
  EXPECT_EQ(must(SettingsRepo::get_privacy_policy(db)), strict);

  for (const char* damaged : {"null", "", "{}"}) {
    must(SettingsRepo::set_raw(db, "privacy_policy", damaged));
    EXPECT_THAT(error_text(SettingsRepo::get_privacy_policy(db)), HasSubstr("invalid stored JSON: "));
  }
}

struct Audit : DatabaseTest {
  TqResult<AuditEvent> append() { return AuditRepo::append(db, AuditAction::McpToolDenied, "hub", "tool=x", kNoon); }
};

TEST_F(Audit, AppendsAChainThatReadsBackExactly) {
  const std::vector events{must(append()), must(append()), must(append())};
  EXPECT_TRUE(verify_audit_chain(events));
  EXPECT_EQ(must(AuditRepo::list_all(db)), events);
  EXPECT_THAT(must(AuditRepo::list_recent(db, 2)), ElementsAre(events[2], events[1]));
  EXPECT_THAT(must(AuditRepo::list_recent(db, 0)), IsEmpty());
  EXPECT_THAT(select_texts(db, "SELECT DISTINCT action || actor || metadata_summary FROM audit_events"),
              ElementsAre("mcp_tool_deniedhubtool=x"));
}

TEST_F(Audit, NeverRepairsOrSkipsADamagedRow) {
  must(append());
  must(db.execute("UPDATE audit_events SET sequence = 7, action = 'forged'"));
  EXPECT_EQ(must(append()).sequence, 8);
  EXPECT_THAT(error_text(AuditRepo::list_all(db)), HasSubstr("invalid stored enum value 'forged': "));

  must(db.execute("UPDATE audit_events SET sequence = -sequence"));
  EXPECT_EQ(error_text(AuditRepo::list_all(db)), "storage error: negative audit sequence -8");
  EXPECT_EQ(error_text(append()), "storage error: corrupt negative audit sequence -7");
  EXPECT_EQ(count_rows(db, "audit_events"), 2);
}

}  // namespace
}  // namespace tq_storage
