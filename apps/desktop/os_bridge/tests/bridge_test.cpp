#include <gmock/gmock.h>

#include "tq_os_bridge/app_category.hpp"
#include "tq_os_bridge/simulated.hpp"
#include "tq_platform/scripted/backend.hpp"
#include "tq_test/check.hpp"
#include "tq_types/context_rules.hpp"

namespace tq_os_bridge {
namespace {

using namespace tq_platform;
using namespace tq_types;
using testing::HasSubstr;
using tq_test::error_text;
using tq_test::must;

TEST(AppCategory, TheEarliestRuleWins) {
  using enum AppCategory;
  const std::pair<std::string, AppCategory> rows[] = {{" LASTPASS.EXE ", PasswordManager},
                                                      {"teams.password", PasswordManager},
                                                      {"mail.terminal", Email},
                                                      {"C:\\bin\\Code.exe", CodeIde},
                                                      {"archive", Browser},
                                                      {"com.microsoft.edgemac", Unknown}};
  for (const auto& [identifier, category] : rows) EXPECT_EQ(infer_app_category(identifier), category) << identifier;
}

TEST(SimulatedBridge, IsChosenWithoutABackEndAndRecordsWhatItAllows) {
  const auto bridge = create_default_bridge();
  ASSERT_NE(bridge->as_simulated(), nullptr);
  must(bridge->paste_text("a"));
  bridge->as_simulated()->edit()->focused_context.ax_subrole = "AXSecureTextField";
  EXPECT_THAT(error_text(bridge->paste_text("b")), HasSubstr("simulated security guard"));
  EXPECT_THAT(bridge->as_simulated()->snapshot().clipboard_history, testing::ElementsAre("a"));
  EXPECT_THAT(error_text(bridge->start_meeting_capture(true, true)), HasSubstr("not available"));
}

TEST(Permissions, AFailedQueryGrantsNothing) {
  struct Failing : SimulatedOsBridge {
    TqResult<OsPermissionsSnapshot> check_permissions(bool) override { return fail(TqError::OsBridge); }
  };
  EXPECT_EQ(Failing().permissions_or_unknown(false), (OsPermissionsSnapshot{false, "unknown", "unknown"}));
}

struct NativeBridge : testing::Test {
  ScriptedBackend os = ScriptedBackend::install();
  std::shared_ptr<DesktopOsBridge> bridge = create_default_bridge();
};

TEST_F(NativeBridge, ReadsAndInsertsUnlessTheFieldIsProtected) {
  os.focus->script.lock()->elements = {
      {{{Attribute::Role, "AXTextField"}, {Attribute::Value, "abcdef"}}, Utf16Range{3, 0}}};
  EXPECT_EQ(must(bridge->read_focused_context(3)), "bcd");
  must(bridge->paste_text("hi"));
  EXPECT_THAT(error_text(bridge->paste_text({"a\0b", 3})), HasSubstr("at position: 1"));

  os.focus->script.lock()->elements[0].is_protected = true;
  const auto context = must(bridge->inspect_security_context());
  EXPECT_EQ(context.ax_role, "AXTextField");
  EXPECT_EQ(evaluate_context_guard(context, {}),
            ContextGuardDecision::hard_blocked(ContextBlockReason::SecureTextField));
  EXPECT_EQ(must(bridge->read_focused_context(3)), std::nullopt);
  EXPECT_THAT(error_text(bridge->paste_text("no")), HasSubstr("security guard"));
  EXPECT_THAT(os.focus->record.copy().inserted_texts, testing::ElementsAre("hi"));
}

TEST_F(NativeBridge, UnmutingAsksForThePermissionButNeverOnTheMainThread) {
  os.permissions->script.lock()->status[Permission::Microphone] = Authorization::NotDetermined;
  os.mixer->script.lock()->devices[ScriptedMixer::kMicrophone] = {{{0, 0.008f}}, {{0, true}}};
  os.main_loop->run([&] { EXPECT_FALSE(bridge->unmute_mic()); });
  EXPECT_TRUE(bridge->is_mic_muted());
  EXPECT_TRUE(bridge->unmute_mic());
  EXPECT_EQ(os.mixer->volume(ScriptedMixer::kMicrophone, 0), 0.85f);
  EXPECT_EQ(must(bridge->request_stt_permissions()), (OsPermissionsSnapshot{true, "granted", "authorized"}));
  EXPECT_THAT(os.permissions->record.copy().requests, testing::ElementsAre(Permission::Microphone));
}

TEST_F(NativeBridge, SilenceIsAnErrorInADictationButNotInAMeeting) {
  const std::vector<float> samples(100);
  EXPECT_EQ(must(bridge->transcribe_meeting_chunk(samples, "")), (MeetingChunkTranscript{"hello world", 0.75f}));
  os.recognizer->script.lock()->events_at_end = {{.error = RecognitionError{.no_speech = true}}};
  EXPECT_EQ(must(bridge->transcribe_meeting_chunk(samples, "")), MeetingChunkTranscript{});
  EXPECT_THAT(error_text(bridge->transcribe_pcm16k(samples, "", true)), HasSubstr("no speech detected"));
}

TEST_F(NativeBridge, AStoppedMeetingStaysReadableAndHoldsTheCaptureUntilDestroyed) {
  auto session = must(bridge->start_meeting_capture(true, false));
  os.audio_capture->feed<float>(ScriptedAudioCapture::Source::Microphone, {1, 2, 3});
  session->stop();
  EXPECT_EQ(session->health().microphone.buffered_samples, 1u);
  EXPECT_THAT(must(session->read(MeetingTrack::Microphone, 9)).samples, testing::ElementsAre(2));
  EXPECT_FALSE(session->read(MeetingTrack::SystemAudio, 9));
  EXPECT_THAT(error_text(bridge->start_meeting_capture(true, true)), HasSubstr("still shutting down"));
  session.reset();
  os.permissions->script.lock()->status[Permission::Microphone] = Authorization::Denied;
  EXPECT_THAT(error_text(bridge->start_meeting_capture(true, true)), HasSubstr("Microphone access is denied."));
  EXPECT_TRUE(bridge->start_meeting_capture(false, true));
}

}  // namespace
}  // namespace tq_os_bridge
