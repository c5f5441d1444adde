import type { NotetakerRecordingStatus } from "@/api";
import { errorMessageText } from "@/lib/text";

export interface RecorderViewState {
  /** The first status query has ended, well or not. */
  initialStatusResolved: boolean;
  needsStatusRetry: boolean;
  recording: boolean;
  processing: boolean;
  pendingAction: "starting" | "stopping" | "canceling" | null;
  startedAt: string | null;
  elapsedMs: number;
  error: string | null;
  statusWarning: string | null;
}

export const INITIAL_RECORDER_STATE: RecorderViewState = {
  initialStatusResolved: false,
  needsStatusRetry: false,
  recording: false,
  processing: false,
  pendingAction: null,
  startedAt: null,
  elapsedMs: 0,
  error: null,
  statusWarning: null,
};

export const IDLE_RECORDER_STATE: RecorderViewState = { ...INITIAL_RECORDER_STATE, initialStatusResolved: true };

export function isActive(state: { recording: boolean; processing: boolean }): boolean {
  return state.recording || state.processing;
}

export function recorderPhase(view: RecorderViewState) {
  if (view.pendingAction === "canceling") return "canceling";
  if (view.pendingAction === "stopping" || view.processing) return "finalizing";
  if (view.pendingAction === "starting") return "starting";
  return view.recording ? "recording" : "idle";
}

export function statusElapsedMs(status: NotetakerRecordingStatus, now: number): number {
  if (Number.isFinite(status.elapsed_ms) && status.elapsed_ms > 0) return status.elapsed_ms;
  const started = Date.parse(status.started_at ?? "");
  return Number.isNaN(started) ? 0 : Math.max(0, now - started);
}

/** The view once the core has reported `status`. */
export function reconcileRecorderStatus(view: RecorderViewState, status: NotetakerRecordingStatus): RecorderViewState {
  if (!isActive(status)) return { ...IDLE_RECORDER_STATE, error: status.error ?? (isActive(view) ? null : view.error) };
  return {
    ...IDLE_RECORDER_STATE,
    recording: status.recording,
    processing: status.processing,
    pendingAction: view.pendingAction === "stopping" ? "stopping" : null,
    startedAt: status.started_at,
    elapsedMs: statusElapsedMs(status, Date.now()),
    // A failed stop or cancel stays readable while the recording goes on, not just until the next poll.
    error: isActive(view) ? view.error : null,
    statusWarning: status.error ?? null,
  };
}

export function statusFailureState(view: RecorderViewState, failure: unknown): RecorderViewState {
  const statusWarning = isActive(view)
    ? "Temporarily unable to refresh recording status. Stop and Cancel remain available."
    : `Could not check recording status: ${errorMessageText(failure)}`;
  return { ...view, initialStatusResolved: true, needsStatusRetry: true, statusWarning };
}
