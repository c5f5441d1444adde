import { recorderPhase, type RecorderViewState } from "./recorderState";

const ENDINGS = {
  finalizing: "Recording finished and notes saved.",
  canceling: "Recording canceled.",
  recording: "Recording ended.",
  starting: null,
  idle: null,
};

function phaseSentence(previous: RecorderViewState, next: RecorderViewState): string | null {
  const from = recorderPhase(previous);
  const to = recorderPhase(next);
  if (from === to) return null;
  const firstReport = from === "idle" && !previous.initialStatusResolved;
  switch (to) {
    case "starting":
      return "Starting recording.";
    case "recording":
      if (firstReport) return "A meeting recording is in progress.";
      return from === "starting" || from === "idle" ? "Recording started." : "Recording is still in progress.";
    case "finalizing":
      return firstReport ? "Finalizing transcript and notes." : "Recording stopped. Finalizing transcript and notes.";
    case "canceling":
      return "Canceling recording.";
    case "idle":
      return ENDINGS[from];
  }
}

/** What a screen reader should say about a change of the recorder; empty for nothing. */
export function recorderAnnouncement(previous: RecorderViewState, next: RecorderViewState): string {
  if (next.error && next.error !== previous.error) return `Recording problem: ${next.error}`;
  const warning = next.statusWarning !== previous.statusWarning && next.statusWarning;
  return [phaseSentence(previous, next), warning && `Warning: ${warning}`].filter(Boolean).join(" ");
}
