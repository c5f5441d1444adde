#include "hub.hpp"

namespace tq_e2e {
namespace {

using namespace tq_desktop_rig;
using testing::HasSubstr;

const std::string kTranscript = "Spoken transcript to run through the pipeline";

TEST_F(Hub, TheOverviewRunsThePipelineAndALiveDictation) {
  await_text("0 dictation turns");
  inspect("overview-empty");

  type(kTranscript, "um we ship on uh monday");
  press("Run Pipeline");
  await_text("Fillers removed: 2", "Pipeline result");
  await_text("ship on monday", "Pipeline result");

  press("Record Voice");
  say(speech(clear_sentence));
  press("Stop & Transcribe");
  await_text("send me the report by friday", "Pipeline result");
  await_text("2 dictation turns");
  inspect("overview-full");

  press("1Password (Hard-Block Test)");
  press("Run Pipeline");
  await_text("Hard Blocked", "Pipeline result");
  press("Floating HUD Preview");
  await_text("PocketSphinx", "Floating HUD Preview");
  inspect("overview-hud");
}

TEST_F(Hub, HistoryIsSearchedReprocessedAndDeleted) {
  press("History & Re-Process");
  await_text("No dictation records");
  inspect("history-empty");

  press("Overview");
  for (const std::string words : {"the invoice isn't paid", "lunch is at noon"}) {
    type(kTranscript, words);
    press("Run Pipeline");
    await_text(words.substr(1), "Pipeline result");
  }
  press("History & Re-Process");
  await_text("Raw STT: lunch");
  inspect("history-full");

  type("Search dictation history", "invoice");
  await_text("Raw STT: the invoice");
  await_no_text("Raw STT: lunch");
  press("Re-process");
  choose("Tone Profile", "(formal)");
  inspect("history-dialog");
  press("Apply & Re-process");
  await_text("invoice is not paid");

  // The newest comes first, and a double click on its delete button removes it alone.
  type("Search dictation history", "");
  await_text("Raw STT: lunch");
  point_at("Delete this history record");
  click_pointer(2);
  await_no_text("Raw STT: lunch");
  type("Search dictation history", "paid");
  type("Search dictation history", "");
  await_text("invoice is not paid");
}

TEST_F(Hub, AMeetingIsRecordedAndACitationLeadsBackToIt) {
  press("Notetaker & Ask AI");
  await_text("No saved meetings yet.");
  inspect("notetaker-empty");

  const auto record = [&](const std::string& title, const std::string& words) {
    type("Meeting Title", title);
    choose("Audio Source", "Microphone Only");
    press("Start Recording");
    await_text("Recording ·");
    say(speech(words));
    press("Stop & Save Notes");
  };
  record("Planning", clear_sentence);
  await_text("report by friday", "Transcript");
  record("Small talk", "the weather is very nice today");
  await_text("Saved Meetings (2)");
  await_no_text("report by friday");

  type("Question about your saved meetings", "When is the report due?");
  press("Ask Notes");
  press("[C1]");
  await_text("report by friday", "Transcript");
  EXPECT_THAT(app.evaluate("return document.querySelector('li[aria-current]').innerText").dump(), HasSubstr("report"));
  inspect("notetaker-full");
}

}  // namespace
}  // namespace tq_e2e
