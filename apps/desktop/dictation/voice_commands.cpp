#include "dictation/voice_commands.hpp"

#include "tq_base/unicode.hpp"

namespace tq_desktop {
namespace {

bool ends_sentence(std::string_view word) {
  const std::size_t last = word.find_last_not_of("\"')]");
  return last != word.npos && std::string_view(".!?").contains(word[last]);
}

/// A sentence ends with a line, or with a word that ends in its mark: "3.5" and "example.com" end none.
std::string_view without_last_sentence(std::string_view text) {
  const auto words = tq_base::split_whitespace(text);
  for (std::size_t next = words.size(); next-- > 1;) {
    const std::string_view word = words[next - 1];
    const std::string_view gap(word.end(), words[next].begin());
    if (ends_sentence(word) || gap.contains('\n')) return {text.begin(), word.end()};
  }
  return {};
}

}  // namespace

std::string apply_voice_command(std::string_view text, tq_pipeline::VoiceTriggerKind command) {
  using enum tq_pipeline::VoiceTriggerKind;
  switch (command) {
    case NewLine: return std::string(text) + "\n";
    case NewParagraph: return std::string(text) + "\n\n";
    case DeleteLastSentence: return std::string(without_last_sentence(text));
    case ScratchThat:
    case UndoLastDictation: return {};
    case SendIt: break;
  }
  return std::string(text);
}

}  // namespace tq_desktop
