#include "tq_pipeline/cleaner.hpp"

#include "rewrites.hpp"
#include "tq_pipeline/triggers.hpp"

namespace tq_pipeline {
namespace {

auto with_command(VoiceTriggerSwitches switches) {
  return [switches](std::string_view text) {
    const VoiceTriggerResult found = detect_voice_trigger(text, switches);
    return found.kind ? found.remaining_text + " [" + std::string(tq_base::enum_name(*found.kind)) + "]"
                      : found.remaining_text;
  };
}

std::string with_count(const CleanedText& cleaned) {
  return cleaned.count == 0 ? cleaned.text : cleaned.text + " [" + std::to_string(cleaned.count) + "]";
}
std::string without_fillers(std::string_view text) { return with_count(strip_fillers_deterministic(text)); }
std::string corrected(std::string_view text) { return with_count(apply_backtracking_heuristics(text)); }

TEST(VoiceTriggers, CutsACommandOnlyFromTheLastWords) {
  expect_rewrites(with_command({}), {
                                        {"Scratch that.", " [scratch_that]"},
                                        {" Hello world, new line", "Hello world [new_line]"},
                                        {"Hello world. New paragraph!", "Hello world. [new_paragraph]"},
                                        {"Go to the next new line", "Go to the next [new_line]"},
                                        {"Oops — UNDO last dictation” ", "Oops [undo_last_dictation]"},
                                        {"Fine; delete last sentence ...", "Fine [delete_last_sentence]"},
                                    });
  expect_unchanged(with_command({}), {"", " new line please ", "scratch-that", "...", "line", "Thanks, send it"});
  expect_unchanged(with_command({.enabled = false}), {"scratch that"});
  EXPECT_EQ(detect_voice_trigger("NEW LINE", {}).phrase, "new line");
}

TEST(VoiceTriggers, TellsSendItFromTheEndOfASentence) {
  const auto allowed = with_command({.send_it_allowed = true});
  expect_rewrites(allowed, {
                               {"Thanks, send it", "Thanks [send_it]"},
                               {"send it", " [send_it]"},
                               {"Please send it.", "Please [send_it]"},
                               {"Yes I will. Send it", "Yes I will. [send_it]"},
                           });
  expect_unchanged(allowed, {"I will send it", "Don't send it."});
}

TEST(Fillers, RemovesPhrasesOnlyBetweenACommaAndAMark) {
  expect_rewrites(without_fillers, {
                                       {"I was, You Know, tired", "I was tired [1]"},
                                       {"It was, you know, like, fine.", "It was fine. [2]"},
                                       {"It was, like, you know, fine.", "It was, like fine. [1]"},
                                       {"It's, you know.", "It's. [1]"},
                                   });
  expect_unchanged(without_fillers, {" \n", "It's, you know", "I like it", "Well, likely, yes"});
}

TEST(Fillers, DropsHesitationsAndHandsOnTheirMarksAndCapitals) {
  expect_rewrites(without_fillers, {
                                       {"Um, so we start", "So we start [1]"},
                                       {"That's it um. next", "That's it. Next [1]"},
                                       {"That's all, uh.", "That's all. [1]"},
                                       {"Pens, etc., uh.", "Pens, etc. [1]"},
                                       {"Really? uh. yes", "Really? Yes [1]"},
                                       {"Well, um, I think", "Well I think [1]"},
                                       {"so Um uh éclair", "so Éclair [2]"},
                                       {"a (um) b, , c", "a b, c [1]"},
                                       {"one\n\ntwo .", "one two."},
                                   });
  expect_unchanged(without_fillers, {"Hmmmm", "umbrella", "open the .env file", "run ./build or ../x", "about .5"});
}

TEST(SelfCorrections, ReplacesTheCorrectedWords) {
  expect_rewrites(corrected,
                  {
                      {"Meet at 3, no wait, at 4.", "Meet at 4. [1]"},
                      {"Send it to John, no wait, Mike", "Send it to Mike [1]"},
                      {"Book it for Friday night, or rather Saturday morning.", "Book it for Saturday morning. [1]"},
                      {"red, sorry I meant blue", "Blue [1]"},
                      {"Go. Left no wait right now please", "Go. right now please [1]"},
                      {"Paint it big old red, or rather blue, today", "Paint it big old blue, today [1]"},
                  });
  expect_unchanged(corrected, {" ", "Fine. No wait, that is wrong", "Meet at 3, no wait"});
}

TEST(SelfCorrections, RestartsTheSentence) {
  expect_rewrites(corrected, {
                                 {"Call Anna. Scratch that, call Ben", "Call Anna. Call Ben [1]"},
                                 {"Do not ignore that warning", "Warning [1]"},
                                 {"Hi. Buy milk never mind buy tea, or rather coffee", "Hi. Buy coffee [2]"},
                             });
  expect_unchanged(corrected, {"Call Anna scratch that", "Never mind the gap"});
}

TEST(SelfCorrections, StopsAfterSixteen) {
  EXPECT_EQ(corrected("Meet at 1," + repeated(" no wait, at 2,", 17)), "Meet at 2, no wait, at 2, [16]");
}

}  // namespace
}  // namespace tq_pipeline
