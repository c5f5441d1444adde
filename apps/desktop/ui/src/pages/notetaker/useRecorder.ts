import { useEffect, useEffectEvent, useState } from "react";
import type { CaptureMode } from "@/api";
import { recorderAnnouncement } from "./recorderAnnouncement";
import { type RecorderCallbacks, RecorderController } from "./RecorderController";
import { INITIAL_RECORDER_STATE, isActive } from "./recorderState";

const ACTIVE_POLL_MS = 1000;
const RETRY_POLL_MS = 2000;

export type Recorder = ReturnType<typeof useRecorder>;

/** Gives the page a `RecorderController` for as long as it is mounted, and polls while there is something to follow. */
export function useRecorder(meetings: Pick<RecorderCallbacks, "onSessionsLoaded" | "onSessionSaved">) {
  const [controller, setController] = useState<RecorderController | null>(null);
  const [{ view, announcement }, setReport] = useState({ view: INITIAL_RECORDER_STATE, announcement: "" });
  const [elapsed, setElapsed] = useState({ baseMs: 0, syncedAt: 0 });
  const [title, setTitle] = useState("");
  const [captureMode, setCaptureMode] = useState<CaptureMode>("mic_and_system_dual_track");
  const [notesError, setNotesError] = useState<string | null>(null);

  function onNotesError(text: string | null) {
    setNotesError(text);
    if (text) setReport((report) => ({ ...report, announcement: `Notes problem: ${text}` }));
  }

  const createController = useEffectEvent(
    () =>
      new RecorderController({
        onSessionsLoaded: meetings.onSessionsLoaded,
        onSessionSaved: meetings.onSessionSaved,
        onNotesError,
        onRecorderChange: (next) =>
          setReport((last) => ({
            view: next,
            announcement: recorderAnnouncement(last.view, next) || last.announcement,
          })),
        onSyncElapsed: (ms) => setElapsed({ baseMs: Math.max(0, ms), syncedAt: Date.now() }),
        onRecoveredFields(recoveredTitle, recoveredMode) {
          setTitle((typed) => recoveredTitle ?? typed);
          setCaptureMode((chosen) => recoveredMode ?? chosen);
        },
      }),
  );

  useEffect(() => {
    const created = createController();
    setController(created);
    void created.init();
    return () => created.dispose();
  }, []);

  const following = isActive(view) || view.pendingAction === "stopping";
  useEffect(() => {
    if (!following && !view.needsStatusRetry) return;
    const timer = setInterval(() => controller?.pollStatus(), following ? ACTIVE_POLL_MS : RETRY_POLL_MS);
    return () => clearInterval(timer);
  }, [controller, following, view.needsStatusRetry]);

  return {
    controller,
    view,
    announcement,
    elapsed,
    title,
    setTitle,
    captureMode,
    setCaptureMode,
    notesError,
    onNotesError,
  };
}
