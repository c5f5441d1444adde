#include "tq_pipeline/triggers.hpp"

#include <span>

#include "tokens.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"

namespace tq_pipeline {
namespace {

struct Command {
  std::string_view phrase;
  VoiceTriggerKind kind;
};

constexpr Command kCommands[] = {
    {"undo last dictation", VoiceTriggerKind::UndoLastDictation},
    {"delete last sentence", VoiceTriggerKind::DeleteLastSentence},
    {"scratch that", VoiceTriggerKind::ScratchThat},
    {"new paragraph", VoiceTriggerKind::NewParagraph},
    {"new line", VoiceTriggerKind::NewLine},
    {"send it", VoiceTriggerKind::SendIt},
};

/// After one of these, "send it" belongs to the sentence.
constexpr WordList kGuardWords = {"to",    "not",  "don't",  "dont",  "didn't", "didnt", "won't", "wont",
                                  "can't", "cant", "cannot", "never", "will",   "would", "could", "should",
                                  "might", "may",  "must",   "did",   "do",     "does",  "i",     "we",
                                  "you",   "they", "he",     "she",   "let's",  "lets",  "go"};

constexpr std::u32string_view kClosingMarks = U"!\"',-.:;?—";
constexpr std::u32string_view kPauseMarks = U"!,-.:;?—";
constexpr std::u32string_view kJoiningMarks = U",-:;—";

std::string_view trim_end_marks(std::string_view text, std::u32string_view marks) {
  while (!text.empty()) {
    const auto [c, size] = tq_base::last_char(text);
    if (!tq_base::is_whitespace(c) && !marks.contains(c)) break;
    text.remove_suffix(size);
  }
  return text;
}

bool follows_guard_word(std::span<const std::string_view> words_before) {
  if (words_before.empty()) return false;
  const std::string_view word = words_before.back();
  return !kPauseMarks.contains(tq_base::last_char(word).value) && is_one_of(comparison_form(word), kGuardWords);
}

}  // namespace

VoiceTriggerResult detect_voice_trigger(std::string_view transcript, const VoiceTriggerSwitches& switches) {
  if (!switches.enabled) return {std::string(transcript)};

  const std::vector<std::string_view> words = tq_base::split_whitespace(trim_end_marks(transcript, kClosingMarks));
  for (const auto& [phrase, kind] : kCommands) {
    const std::vector<std::string_view> wanted = tq_base::split(phrase, ' ');
    if (wanted.size() > words.size()) continue;
    const auto tail = std::span(words).last(wanted.size());
    if (!std::ranges::equal(tail, wanted, {}, comparison_form)) continue;

    const auto before = std::span(words).first(words.size() - tail.size());
    if (kind == VoiceTriggerKind::SendIt && (!switches.send_it_allowed || follows_guard_word(before))) continue;
    const std::string_view remaining = trim_end_marks(text_before(transcript, tail.front()), kJoiningMarks);
    return {std::string(tq_base::trim_start(remaining)), phrase, kind};
  }
  return {std::string(transcript)};
}

}  // namespace tq_pipeline
