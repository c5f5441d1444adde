#include "tq_notetaker/session.hpp"

#include <cmath>

#include "tq_notetaker/summary.hpp"
#include "tq_test/check.hpp"

namespace tq_notetaker {
namespace {

using tq_test::error_text;
using tq_test::must;
using enum tq_types::MeetingAudioSource;

TEST(Coordinator, RefusesWhatDoesNotBelongInTheMeeting) {
  NotetakerCoordinator meeting;
  EXPECT_EQ(error_text(meeting.ingest_text_segment({})),
            "notetaker session error: no active notetaker session; call start_session first");
  EXPECT_EQ(error_text(meeting.start_session(" ", CaptureMode::MicOnly, {})),
            "validation error: session title must not be empty");
  EXPECT_FALSE(meeting.start_session("Plan", CaptureMode::MicOnly, ""));
  must(meeting.start_session(" Plan ", CaptureMode::MicOnly, {}));
  EXPECT_FALSE(meeting.start_session("Other", CaptureMode::MicOnly, {}));

  const std::pair<SpokenText, std::string_view> rows[] = {
      {{Microphone, 5, 4, "a"}, "validation error: invalid segment timestamps: start_ms (5) > end_ms (4)"},
      {{ProcessTap, 4, 4, "a"},
       "notetaker session error: audio source ProcessTap is not allowed in MicOnly capture mode"},
      {{Microphone, 4, 4, " "}, "validation error: segment text must not be empty"},
  };
  for (const auto& [spoken, message] : rows) EXPECT_EQ(error_text(meeting.ingest_text_segment(spoken)), message);
  const auto session = must(meeting.take_session());
  EXPECT_EQ(session.title, "Plan");
  EXPECT_TRUE(session.segments.empty());
}

TEST(Coordinator, NamesTheSpeakersAndKeepsTheOrderOfSpeaking) {
  NotetakerCoordinator meeting;
  must(meeting.start_session("Plan", CaptureMode::MicAndSystemDualTrack, {}));
  const tq_types::SpeakerLabel hint{"ann", "Ann", true};
  must(meeting.ingest_text_segment({ProcessTap, 3'725'400, 3'726'000, "last"}));
  must(meeting.ingest_text_segment({Microphone, 999, 2000, " mine ", hint}));
  EXPECT_FALSE(must(meeting.ingest_text_segment({ProcessTap, 999, 2000, "hers", hint})).speaker.is_local_user);
  EXPECT_EQ(format_transcript_lines(must(meeting.take_session())),
            "[00:00] Ann: hers\n[00:00] You: mine\n[62:05] Speaker1: last");
}

TEST(RemoteSpeakers, TellsALowVoiceFromAHighOne) {
  const auto voice = [](float step) {
    std::vector<float> samples(1600);
    for (std::size_t index = 0; index < samples.size(); ++index)
      samples[index] = 0.3f * std::sin(step * static_cast<float>(index));
    return samples;
  };
  RemoteSpeakers speakers;
  std::string names;
  for (const float step : {0.0f, 0.1f, 2.0f, 0.12f, 1.9f})
    names += speakers.assign_remote_speaker(voice(step)).display_name.back();
  EXPECT_EQ(names, "11212");
}

TEST(Summary, IsReadFromJsonOrMarkdownWithoutTheModelsThoughts) {
  const std::pair<std::string_view, MeetingSummary> rows[] = {
      {R"(<THINK>{"summary_markdown": "draft"}</think>{"summary_markdown": " Done ", "action_items": [" Ship ", ""]})",
       {"Done", {"Ship"}}},
      {"musing</thinking> Done <think>never closed", {"Done"}},
      {"- We met\n\n## Action Items\n*  Ship\r\n-\nThanks", {"- We met\n-\nThanks", {"Ship"}}},
      {R"(We chose ["red"] for the logo.)", {R"(We chose ["red"] for the logo.)"}},
  };
  for (const auto& [reply, summary] : rows)
    EXPECT_EQ(tq_base::to_json(must(parse_summary_output(reply))), tq_base::to_json(summary));
  EXPECT_EQ(error_text(parse_summary_output("<think>only</think>")),
            "inference error: the summary model returned no usable summary");
}

}  // namespace
}  // namespace tq_notetaker
