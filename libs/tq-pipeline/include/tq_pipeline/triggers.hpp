#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tq_base/enum_names.hpp"

namespace tq_pipeline {

struct VoiceTriggerSwitches {
  bool enabled = true;
  bool send_it_allowed = false;
};

enum class VoiceTriggerKind { UndoLastDictation, ScratchThat, DeleteLastSentence, NewParagraph, NewLine, SendIt };
TQ_ENUM_NAMES(VoiceTriggerKind, "undo_last_dictation", "scratch_that", "delete_last_sentence", "new_paragraph",
              "new_line", "send_it")

struct VoiceTriggerResult {
  /// Without a command, the transcript byte for byte.
  std::string remaining_text;
  /// Lives as long as the process.
  std::optional<std::string_view> phrase;
  std::optional<VoiceTriggerKind> kind;
};

/// Finds a spoken command in the very last words of a transcript, and cuts it off.
VoiceTriggerResult detect_voice_trigger(std::string_view transcript, const VoiceTriggerSwitches& switches);

}  // namespace tq_pipeline
