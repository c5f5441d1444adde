#pragma once

#include <gmock/gmock.h>

#include <future>

#include "testing/core_rig.hpp"
#include "testing/meeting_bridge.hpp"
#include "testing/model_server.hpp"

namespace tq_desktop::meeting {

using namespace std::chrono_literals;
using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;
using tq_test::error_text;
using tq_test::eventually;
using tq_test::must;
using tq_types::NotetakerSession;
using enum tq_os_bridge::MeetingTrack;

/// Holds up whoever passes until it is opened, at the latest when it goes.
class Gate {
 public:
  ~Gate() { open(); }
  void open() { opened_.request_stop(); }
  std::function<void()> passage() const {
    return [opened = opened_.get_token(), arrivals = arrivals_] {
      ++*arrivals;
      tq_base::system_clock().sleep_for(1h, opened);
    };
  }
  [[nodiscard]] bool is_reached() const {
    return eventually([&] { return *arrivals_ > 0; });
  }

 private:
  std::stop_source opened_;
  std::shared_ptr<std::atomic<int>> arrivals_ = std::make_shared<std::atomic<int>>();
};

class MeetingTest : public testing::Test {
 protected:
  explicit MeetingTest(RecorderSettings settings = {.tick = 2ms})
      : rig({.bridge = bridge, .clock = &clock, .recorder = settings}) {}

  CommandAnswer start(std::string_view mode = "mic_and_system_dual_track") {
    const Json input = Json::object({{"title", " Planning "}, {"capture_mode", mode}});
    return rig.call("start_notetaker_recording", Json::object({{"input", input}}).dump());
  }
  CommandAnswer try_stop() { return rig.call("stop_notetaker_recording"); }
  NotetakerSession stop() { return must(tq_base::from_json<NotetakerSession>(must(try_stop()))); }
  CommandAnswer cancel() { return rig.call("cancel_notetaker_recording"); }
  Json status() { return rig.ok("get_notetaker_recording_status"); }
  std::future<CommandAnswer> stop_meanwhile() {
    return std::async(std::launch::async, [this] { return try_stop(); });
  }

  /// Starts a meeting in which so many sentences are said.
  void record(int sentences) {
    must(start());
    for (int said = 0; said < sentences; ++said) bridge->say();
  }

  /// What the status says once the recording has ended by itself.
  std::string final_notice() {
    Json last;
    EXPECT_TRUE(eventually([&] { return (last = status())["title"].is_null(); }));
    return last["error"].is_null() ? "(no notice)" : std::string(*last["error"].as_string());
  }

  std::vector<NotetakerSession> listed() {
    return must(tq_base::from_json<std::vector<NotetakerSession>>(rig.ok("list_notetaker_sessions")));
  }
  std::vector<NotetakerSession> listed_after_restart() {
    rig.restart();
    return listed();
  }

  static std::vector<std::string> texts_of(const NotetakerSession& session) {
    std::vector<std::string> texts;
    for (const auto& segment : session.segments) texts.push_back(segment.text);
    return texts;
  }

  std::vector<std::string> audit_texts() {
    std::vector<std::string> texts;
    for (const auto& event : rig.audit_events()) {
      if (event.actor == "notetaker") texts.push_back(event.metadata_summary);
    }
    return texts;
  }

  void break_database(std::string_view operation) {
    rig.execute_sql(std::format("CREATE TRIGGER broken BEFORE {} ON notetaker_sessions BEGIN "
                                "SELECT RAISE(ABORT, 'disk is full'); END",
                                operation)
                        .c_str());
  }
  void set_hollin_mode(bool on) { rig.state().privacy_policy.lock()->air_gapped_local_only = on; }
  void set_retention(tq_types::RetentionPolicy policy) { rig.state().privacy_policy.lock()->retention_policy = policy; }
  void select_speech_engine(std::string id) {
    rig.state().provider_selection.lock()->active_stt_provider_id = std::move(id);
  }

  tq_base::ManualClock clock{must(tq_base::Timestamp::parse("2026-03-01T09:30:00Z"))};
  const std::shared_ptr<MeetingBridge> bridge = std::make_shared<MeetingBridge>();
  CoreRig rig;
};

}  // namespace tq_desktop::meeting
