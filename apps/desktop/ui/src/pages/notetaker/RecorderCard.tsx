import { Mic, Square } from "lucide-react";
import { useEffect, useState } from "react";
import { isNativeShell } from "@/api";
import { Alert, Button, Card, Field, Select } from "@/components";
import { formatClock } from "@/lib/format";
import { CAPTURE_MODES, captureModeDescription } from "./captureModes";
import { isActive } from "./recorderState";
import type { Recorder } from "./useRecorder";

const CLOCK_TICK_MS = 250;

export function RecorderCard({ recorder }: { recorder: Recorder }) {
  const { view, controller } = recorder;
  const locked = isActive(view) || view.pendingAction !== null;
  const finalizing = !view.recording && (view.processing || view.pendingAction === "stopping");
  return (
    <Card>
      {!isNativeShell() && (
        <Alert kind="info">
          Browser Preview: Live microphone and computer audio recording are unavailable here. Open the Quelvo desktop
          app to record real meetings.
        </Alert>
      )}
      <div className="grid gap-3 @lg:grid-cols-2">
        <Field label="Meeting Title">
          <input
            className="field"
            placeholder="New meeting (optional)"
            disabled={locked}
            value={recorder.title}
            onChange={(event) => recorder.setTitle(event.target.value)}
          />
        </Field>
        <Field label="Audio Source">
          <Select
            disabled={locked}
            value={recorder.captureMode}
            options={CAPTURE_MODES}
            onChange={recorder.setCaptureMode}
          />
        </Field>
      </div>
      <div className="flex flex-wrap items-center gap-2">
        {view.recording && <RecordingClock {...recorder.elapsed} />}
        {finalizing && <span className="mr-2 font-medium">Finalizing transcript & notes...</span>}
        {view.recording || finalizing ? <StopButtons recorder={recorder} /> : <StartButton recorder={recorder} />}
      </div>
      <p className="hint">
        {captureModeDescription(recorder.captureMode)} Let meeting participants know before recording.
      </p>
      <Alert
        kind="warning"
        action={
          view.needsStatusRetry && (
            <Button size="small" onClick={() => controller?.pollStatus()}>
              Retry
            </Button>
          )
        }
      >
        {view.statusWarning}
      </Alert>
    </Card>
  );
}

function StartButton({ recorder: { view, controller, title, captureMode } }: { recorder: Recorder }) {
  const starting = view.pendingAction === "starting";
  return (
    <Button
      variant="primary"
      icon={Mic}
      busy={starting}
      disabled={!view.initialStatusResolved || view.pendingAction !== null}
      title={view.initialStatusResolved ? undefined : "Checking recording status..."}
      onClick={() => controller?.start(title, captureMode)}
    >
      {starting ? "Starting..." : "Start Recording"}
    </Button>
  );
}

function StopButtons({ recorder: { view, controller } }: { recorder: Recorder }) {
  const finalizing = !view.recording || view.pendingAction === "stopping";
  const canceling = view.pendingAction === "canceling";
  return (
    <>
      <Button variant="danger" icon={Square} busy={finalizing} disabled={canceling} onClick={() => controller?.stop()}>
        {finalizing ? "Finalizing..." : "Stop & Save Notes"}
      </Button>
      <Button
        busy={canceling}
        disabled={view.recording && view.pendingAction !== null}
        onClick={() => controller?.cancel()}
      >
        {canceling ? "Canceling..." : "Cancel"}
      </Button>
    </>
  );
}

/** Counts on from the core's last figure. */
function RecordingClock({ baseMs, syncedAt }: Recorder["elapsed"]) {
  const [now, setNow] = useState(Date.now);
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), CLOCK_TICK_MS);
    return () => clearInterval(timer);
  }, []);
  return (
    <span
      role="timer"
      aria-label="Elapsed recording time"
      className="mr-2 flex items-center gap-2 font-medium text-rose-700 tabular-nums dark:text-rose-300"
    >
      <span className="size-2.5 animate-pulse rounded-full bg-rose-500" />
      Recording · {formatClock(baseMs + Math.max(0, now - syncedAt))}
    </span>
  );
}
