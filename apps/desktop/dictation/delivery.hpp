#pragma once

#include "dictation/events.hpp"
#include "dictation/take.hpp"
#include "state/speech_engine.hpp"

namespace tq_desktop {

struct StopOptions {
  bool auto_paste = true;
  std::optional<std::string> workspace_root;
};

struct Delivery {
  StopLiveDictationResult result;
  /// The text was delivered all the same.
  std::optional<CommandError> storage_failure;
};

/// Transcribes a take that has ended, cleans the text, stores it and inserts it. Once there is a transcript the words
/// are never lost: what can't be cleaned or inserted is left on the clipboard, and the error says so.
CommandResult<Delivery> deliver_take(AppState& state, const Take& take, const StopOptions& options);

/// Has `take` transcribed at its pauses by `backend`, the engine that it will be transcribed with at the release, if
/// that runs on this machine: the audio is not sent anywhere twice. `giving_way` counts the stopped transcriptions that
/// go on, of every take.
void transcribe_take_at_pauses(AppState& state, Take& take, const ResolvedSttBackend& backend,
                               TakeStream::GivingWay giving_way);

/// Refuses Command mode while no model is selected for it: the spoken instruction would replace the selection.
CommandResult<void> ensure_mode_has_a_model(const AppState& state, tq_types::DictationMode mode);

}  // namespace tq_desktop
