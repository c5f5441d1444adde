#include <gmock/gmock.h>

#include <format>

#include "commands/privacy.hpp"
#include "testing/core_rig.hpp"
#include "testing/overlap.hpp"

namespace tq_desktop {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;
using tq_test::eventually;

std::string hotkey(std::string_view shortcut) {
  return std::format(
      R"({{"config": {{"shortcut": "{}", "trigger": "toggle_to_talk", "mode": "scribe", "debounce_ms": 5}}}})",
      shortcut);
}

std::string audio(std::string_view ducking_level) {
  return std::format(
      R"({{"config": {{"duck_system_audio": false, "ducking_level": {}, "whisper_mode": [true, 1, true, 0.5]}}}})",
      ducking_level);
}

std::string policy(bool hollin_mode) {
  return Json::object(
             {{"policy", tq_base::to_json(tq_types::PrivacyPolicyConfig{.air_gapped_local_only = hollin_mode})}})
      .dump();
}

class SettingsTest : public testing::Test {
 protected:
  CoreRig rig;
};

TEST_F(SettingsTest, WhatIsSetIsStillSoAfterARestartAndWhatIsRefusedChangesNothing) {
  rig.ok("update_hotkey_config", hotkey(" Option+F9 "));
  EXPECT_EQ(rig.audit_events().back().metadata_summary,
            "updated quick-activation shortcut=Option+F9 trigger=ToggleToTalk mode=Scribe");
  rig.ok("update_audio_capture_config", audio("7.5"));
  rig.ok("set_start_in_tray", R"({"enabled": true})");
  rig.ok("set_launch_at_login", R"({"enabled": true})");

  EXPECT_EQ(rig.error("update_hotkey_config", hotkey(" ")), "hotkey shortcut must not be empty");
  EXPECT_EQ(rig.error("update_hotkey_config", hotkey("Option+Home")),
            "unsupported shortcut key 'Home' in 'Option+Home'");
  EXPECT_THAT(rig.error("update_audio_capture_config", audio("1e39")), StartsWith("invalid args `config`"));
  rig.restart();

  EXPECT_EQ(rig.ok("get_hotkey_runtime_status")["active_shortcut"], "Option+F9");
  EXPECT_EQ(rig.ok("get_dashboard_snapshot")["audio_capture"]["ducking_level"], 7.5);
  EXPECT_EQ(rig.ok("get_start_in_tray"), true);
  EXPECT_EQ(rig.ok("get_launch_at_login"), true);
}

TEST_F(SettingsTest, TheTraysItemsDoWhatTheCommandsDoAndTellTheHub) {
  const std::pair<TrayToggle, std::string_view> items[] = {{TrayToggle::HollinMode, event::kPrivacyPolicyUpdated},
                                                           {TrayToggle::LaunchAtLogin, event::kLaunchAtLoginUpdated},
                                                           {TrayToggle::StartInTray, event::kStartInTrayUpdated}};
  for (const auto& [item, announcement] : items) {
    rig.core().toggle(item);
    ASSERT_TRUE(eventually([&] { return !rig.frontend.payloads(announcement).empty(); }));
    EXPECT_TRUE(rig.frontend.tray_checks.copy().at(item));
  }
  rig.ok("update_privacy_policy", policy(false));
  EXPECT_FALSE(rig.frontend.tray_checks.copy().at(TrayToggle::HollinMode));
  EXPECT_EQ(rig.frontend.payloads(event::kPrivacyPolicyUpdated).size(), 1u);
}

TEST_F(SettingsTest, AFailedStoreLeavesEveryCopyAsItWas) {
  rig.break_settings();
  EXPECT_THAT(rig.error("update_privacy_policy", policy(true)), HasSubstr("disk is full"));
  EXPECT_THAT(rig.error("set_start_in_tray", R"({"enabled": true})"), HasSubstr("disk is full"));
  EXPECT_FALSE(toggle_hollin_mode(rig.state(), rig.frontend));
  EXPECT_EQ(rig.ok("get_privacy_policy")["air_gapped_local_only"], false);
  EXPECT_EQ(rig.ok("get_start_in_tray"), false);
  EXPECT_THAT(rig.frontend.tray_checks.copy(), ElementsAre(testing::Pair(TrayToggle::HollinMode, false)));
}

TEST_F(SettingsTest, OverlappingPolicyChangesLeaveEveryCopyInAgreement) {
  rig.ok("update_privacy_policy", policy(true));
  rig.ok(
      "add_mcp_server",
      R"({"input": {"id": "far", "display_name": "", "transport": {"kind": "http", "endpoint": "https://service.invalid/"}}})");
  overlap(9, [&](int) { EXPECT_TRUE(toggle_hollin_mode(rig.state(), rig.frontend)); });
  EXPECT_FALSE(rig.state().hollin_mode());

  overlap(8, [&](int index) { EXPECT_TRUE(rig.call("update_privacy_policy", policy(index % 2 == 0))); });
  const bool on = rig.state().hollin_mode();
  EXPECT_EQ(rig.state().router.copy().air_gapped, on);
  EXPECT_EQ(rig.ok("list_mcp_servers")[0]["blocked_by_air_gap"], on);
  EXPECT_EQ(rig.frontend.tray_checks.copy().at(TrayToggle::HollinMode), on);
  rig.restart();
  EXPECT_EQ(rig.state().hollin_mode(), on);
}

TEST_F(SettingsTest, TheAuditLogListsNewestFirstAndNamesItsFirstBrokenLink) {
  for (int change = 0; change < 4; ++change) rig.ok("update_privacy_policy", policy(true));
  const Json newest = rig.ok("list_audit_events", R"({"limit": 1})");
  EXPECT_EQ(newest.items().size(), 1u);
  EXPECT_EQ(newest[0]["sequence"], 3);
  EXPECT_EQ(newest[0]["metadata_summary"],
            "updated privacy policy hollin_mode=true retention=TwentyFourHours scrub_emails=false");
  EXPECT_EQ(rig.ok("verify_audit_integrity")["message"], "Verified 4 hash-chained audit events against genesis.");

  rig.execute_sql("DELETE FROM audit_events WHERE sequence = 1");
  const Json report = rig.ok("verify_audit_integrity");
  EXPECT_EQ(report["valid"], false);
  EXPECT_EQ(report["message"], "Audit chain integrity failure detected at sequence #2.");
}

TEST(WorkspaceCommands, AFailedIndexKeepsTheLastAndTodayIsTheUtcDay) {
  const tq_test::ScopedVariable time_zone("TZ", "America/Los_Angeles");
  tq_base::ManualClock clock(*tq_base::Timestamp::parse("2026-03-01T18:00:00-08:00"));
  CoreRig rig({.clock = &clock});
  const tq_test::TempDir workspace;
  workspace.write("app.py", "def greet(): pass");
  const Json summary =
      rig.ok("index_workspace_repo", std::format(R"({{"workspace_root": " {} "}})", workspace.path().string()));
  EXPECT_EQ(summary["sample_symbols"], Json::array({"greet"}));
  EXPECT_EQ(rig.error("index_workspace_repo", R"({"workspace_root": " "})"), "workspace_root must not be empty");
  EXPECT_FALSE(rig.call("index_workspace_repo", R"({"workspace_root": "/no/such/folder"})"));
  EXPECT_EQ(rig.ok("get_dashboard_snapshot")["workspace_index"], summary);

  rig.ok("run_dictation_pipeline", R"({"input": {"mode": "dictate", "raw_transcript": "hello"}})");
  EXPECT_EQ(rig.ok("get_analytics_snapshot")["current_streak_days"], 1);
}

}  // namespace
}  // namespace tq_desktop
