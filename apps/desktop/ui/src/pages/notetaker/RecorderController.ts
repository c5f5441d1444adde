import { api, type CaptureMode, type NotetakerRecordingStatus, type NotetakerSession } from "@/api";
import { ignoreFailure } from "@/lib/tasks";
import { errorMessageText } from "@/lib/text";
import { isCaptureMode } from "./captureModes";
import {
  IDLE_RECORDER_STATE,
  INITIAL_RECORDER_STATE,
  isActive,
  reconcileRecorderStatus,
  type RecorderViewState,
  statusFailureState,
} from "./recorderState";

export interface RecorderCallbacks {
  onRecorderChange(view: RecorderViewState): void;
  onSyncElapsed(ms: number): void;
  onRecoveredFields(title: string | null, mode: CaptureMode | null): void;
  onSessionsLoaded(sessions: NotetakerSession[], preferredId?: string): void;
  onSessionSaved(session: NotetakerSession): void;
  onNotesError(text: string | null): void;
}

const NOT_STARTED = "Recording did not start. Please check your audio permissions and try again.";

const isCancellationError = (text: string) => /\bcancell?ed\b/i.test(text);

/** Drives the core's meeting recorder. An answer that a later action has overtaken changes nothing. */
export class RecorderController {
  private view = INITIAL_RECORDER_STATE;
  private generation = 0;
  private polling = false;
  /** Null once disposed. */
  private page: RecorderCallbacks | null;

  constructor(callbacks: RecorderCallbacks) {
    this.page = callbacks;
  }

  dispose() {
    this.page = null;
  }

  async init() {
    await Promise.all([this.reloadSessions("Could not load saved meetings: "), this.pollStatus({ force: true })]);
  }

  async pollStatus({ force = false } = {}) {
    const settling = this.view.pendingAction === "starting" || this.view.pendingAction === "canceling";
    if (!this.page || this.polling || (settling && !force)) return;
    this.polling = true;
    const current = this.watchGeneration();
    try {
      const status = await api.getNotetakerRecordingStatus();
      if (current()) await this.takeStatus(status);
    } catch (failure) {
      if (current()) this.setView(statusFailureState(this.view, failure));
    } finally {
      this.polling = false;
      if (!this.view.initialStatusResolved) this.patchView({ initialStatusResolved: true });
    }
  }

  async start(title: string, capture_mode: CaptureMode) {
    if (!this.view.initialStatusResolved || isActive(this.view) || this.view.pendingAction) return;
    const current = this.beginAction({ pendingAction: "starting", statusWarning: null, needsStatusRetry: false });
    try {
      const input = { title: title.trim() || "New Meeting", capture_mode, tapped_process_name: null };
      const status = await api.startNotetakerRecording(input);
      if (!current()) return;
      if (isActive(status)) this.settle(reconcileRecorderStatus(this.view, status));
      else this.settle({ ...IDLE_RECORDER_STATE, error: status.error ?? NOT_STARTED });
    } catch (failure) {
      if (current()) this.settle({ ...IDLE_RECORDER_STATE, error: errorMessageText(failure) });
    }
  }

  async stop() {
    if (!this.view.recording || this.view.pendingAction) return;
    const current = this.beginAction({ pendingAction: "stopping", processing: true });
    try {
      const session = await api.stopNotetakerRecording();
      if (current()) await this.showSaved(session, current);
    } catch (failure) {
      if (current()) await this.settleFailedStop(errorMessageText(failure), current);
    }
  }

  /** Allowed while a stop is under way. */
  async cancel() {
    const { pendingAction, processing } = this.view;
    if (!isActive(this.view) || pendingAction === "canceling" || pendingAction === "starting") return;
    const current = this.beginAction({ pendingAction: "canceling" });
    try {
      await api.cancelNotetakerRecording();
      if (!current()) return;
      this.settle(IDLE_RECORDER_STATE);
      // The meeting may have been saved just before the cancellation reached it.
      if (processing) await this.reloadSessions();
    } catch (failure) {
      if (!current()) return;
      this.patchView({ pendingAction: null, error: errorMessageText(failure) });
      await this.pollStatus();
    }
  }

  /**
   * The core repeats a finished session's outcome until it is cancelled. The same command discards a running
   * meeting, so it is sent only when the core itself has just said that there is none.
   */
  async dismissError() {
    this.page?.onNotesError(null);
    this.patchView({ error: null });
    if (this.view.pendingAction) return;
    const current = this.watchGeneration();
    const status = await api.getNotetakerRecordingStatus().catch(ignoreFailure);
    if (!status || !current()) return;
    if (isActive(status)) return this.takeStatus(status);
    this.generation++;
    await api.cancelNotetakerRecording().catch(ignoreFailure);
  }

  private async takeStatus(status: NotetakerRecordingStatus) {
    // The stop's own answer says how it ended.
    const stopping = this.view.pendingAction === "stopping";
    if (stopping && !isActive(status)) return;
    const ended = isActive(this.view) && !isActive(status);
    this.settle(reconcileRecorderStatus(this.view, status));
    if (isActive(status) && !stopping) {
      this.page?.onRecoveredFields(status.title, isCaptureMode(status.capture_mode) ? status.capture_mode : null);
    }
    if (ended) await this.reloadSessions("Recording ended, but saved meetings could not reload: ");
  }

  private async showSaved(session: NotetakerSession, current: () => boolean) {
    this.settle(IDLE_RECORDER_STATE);
    this.page?.onSessionSaved(session);
    try {
      const sessions = await api.listNotetakerSessions();
      this.page?.onSessionsLoaded(sessions, session.id);
      if (current()) this.page?.onSessionSaved(session);
    } catch (failure) {
      const statusWarning = `Meeting saved, but the session list could not refresh: ${errorMessageText(failure)}`;
      if (current()) this.patchView({ statusWarning });
    }
  }

  private async settleFailedStop(message: string, current: () => boolean) {
    const status = await api.getNotetakerRecordingStatus().catch(ignoreFailure);
    if (!current()) return;
    const cancelled = isCancellationError(message);
    if (!status && !cancelled) {
      return this.patchView({ needsStatusRetry: true, processing: false, pendingAction: null, error: message });
    }
    const next = status ? reconcileRecorderStatus(this.view, status) : IDLE_RECORDER_STATE;
    const error = status?.error ?? (cancelled && !isActive(next) ? null : message);
    // The stop is over: left pending, it would keep Stop and Cancel disabled for good.
    this.settle({ ...next, pendingAction: null, error });
    if (!next.recording) await this.reloadSessions();
  }

  /** A failure is reported only when there is a `failurePrefix` to report it with. */
  private async reloadSessions(failurePrefix?: string) {
    try {
      const sessions = await api.listNotetakerSessions();
      this.page?.onSessionsLoaded(sessions);
    } catch (failure) {
      if (failurePrefix) this.page?.onNotesError(failurePrefix + errorMessageText(failure));
    }
  }

  /** The result tells whether no later action has begun and the page is still there. */
  private watchGeneration(): () => boolean {
    const generation = this.generation;
    return () => this.page !== null && this.generation === generation;
  }

  private beginAction(changes: Partial<RecorderViewState>): () => boolean {
    this.generation++;
    this.page?.onNotesError(null);
    this.patchView({ ...changes, error: null });
    return this.watchGeneration();
  }

  private settle(view: RecorderViewState) {
    this.setView(view);
    this.page?.onSyncElapsed(view.elapsedMs);
  }

  private patchView(changes: Partial<RecorderViewState>) {
    this.setView({ ...this.view, ...changes });
  }

  private setView(view: RecorderViewState) {
    this.view = view;
    this.page?.onRecorderChange(view);
  }
}
