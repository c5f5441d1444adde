import { useEffect, useRef, useState } from "react";
import {
  api,
  type DictationMode,
  type HudState,
  isNativeShell,
  type StopLiveDictationResult,
  useCoreEvent,
} from "@/api";
import { ignoreFailure, useBusy } from "@/lib/tasks";
import { errorMessageText } from "@/lib/text";

const PROGRESS = {
  muted: "Microphone is muted — click Unmute Mic.",
  listening: "Listening to microphone...",
  transcribing: "Transcribing & cleaning up...",
};

interface Options {
  /** The microphone's state is asked for whenever this becomes true. */
  visible: boolean;
  mode: DictationMode;
  autoPaste: boolean;
  workspaceRoot?: string;
  externalState?: HudState | null;
  onResult: (result: StopLiveDictationResult) => void | Promise<void>;
}

export type LiveDictation = ReturnType<typeof useLiveDictation>;

/** Follows the core's one live dictation, whoever started it, and starts or stops it. */
export function useLiveDictation({ visible, mode, autoPaste, workspaceRoot, externalState, onResult }: Options) {
  const [phase, setPhase] = useState<"idle" | "recording" | "processing">("idle");
  const [muted, setMuted] = useState(false);
  const [preview, setPreview] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [starting, whileStarting] = useBusy();
  const [unmuting, whileUnmuting] = useBusy();
  // Each start, stop and state event begins a generation. A command's answer that comes after a newer one, such as
  // a stop answered once the next take has begun, tells nothing about the panel any more.
  const generation = useRef(0);
  const nextGeneration = () => ++generation.current;

  function showRecording(micMuted: boolean) {
    setPhase("recording");
    setError(null);
    setPreview(micMuted ? PROGRESS.muted : PROGRESS.listening);
  }

  function showProcessing() {
    setPhase("processing");
    setError(null);
    setPreview(PROGRESS.transcribing);
  }

  function showEnded(failure: string | null) {
    setPhase("idle");
    // A result stays readable; a line about work that has ended would be false.
    setPreview((shown) => (Object.values(PROGRESS).includes(shown ?? "") ? null : shown));
    if (failure) setError(failure);
  }

  function showResult(result: StopLiveDictationResult) {
    setPhase("idle");
    setError([result.cut_short, result.paste_error].filter(Boolean).join(" ") || null);
    setPreview(result.dictation.record.final_text);
    return onResult(result);
  }

  // Silence is not a mute: unmuting would not help.
  useCoreEvent("tq://dictation-meter", (meter) => setMuted(meter.mic_muted));
  useCoreEvent("tq://mic-status", (status) => setMuted(status.muted));
  useCoreEvent("tq://dictation-result", showResult);
  useCoreEvent("tq://dictation-state", ({ status, message }) => {
    nextGeneration();
    const saysMuted = /muted/i.test(message ?? "");
    if (saysMuted) setMuted(true);
    if (status === "recording") showRecording(saysMuted);
    else if (status === "processing") showProcessing();
    else showEnded(status === "error" ? message || "Dictation failed" : null);
  });

  useEffect(() => {
    if (visible && isNativeShell()) api.getMicStatus().then((status) => setMuted(status.muted), ignoreFailure);
  }, [visible]);

  useEffect(() => {
    if (!externalState) return;
    const { is_recording, is_processing, streaming_preview } = externalState;
    setPhase(is_recording ? "recording" : is_processing ? "processing" : "idle");
    setPreview(streaming_preview.trim() ? streaming_preview : null);
  }, [externalState]);

  async function start(current: () => boolean) {
    setError(null);
    const status = await whileStarting(() => api.startLiveDictation(mode));
    if (!current()) return;
    setMuted(status.mic_muted);
    showRecording(status.mic_muted);
  }

  async function stop(current: () => boolean) {
    showProcessing();
    const result = await api.stopLiveDictation(autoPaste, workspaceRoot);
    if (current()) await showResult(result);
  }

  function toggle() {
    if (starting) return;
    const mine = nextGeneration();
    const current = () => generation.current === mine;
    (phase === "recording" ? stop(current) : start(current)).catch(
      (failure) => current() && showEnded(errorMessageText(failure)),
    );
  }

  async function unmute() {
    try {
      const status = await whileUnmuting(api.unmuteMic);
      setMuted(status.muted);
      if (!status.muted) setError(null);
    } catch (failure) {
      setError(errorMessageText(failure));
    }
  }

  const recording = phase === "recording";
  const processing = phase === "processing";
  return { recording, processing, muted, unmuting, preview, error, setError, toggle, unmute };
}
