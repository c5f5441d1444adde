import { useState } from "react";
import {
  api,
  type DashboardSnapshot,
  type DictationMode,
  type RunDictationInput,
  type RunDictationResult,
} from "@/api";
import { useLiveDictation } from "@/dictation/useLiveDictation";
import { useBusy } from "@/lib/tasks";
import { errorMessageText } from "@/lib/text";
import { type SimulatedAppContext, WORK_CHAT } from "./simulatedContexts";

export function usePipelineRunner(snapshot: DashboardSnapshot, onRefresh: () => Promise<void>) {
  const [mode, setMode] = useState<DictationMode>("dictate");
  const [context, setContext] = useState(WORK_CHAT);
  const [transcript, setTranscript] = useState(WORK_CHAT.sample_transcript);
  const [selection, setSelection] = useState("fn handle_request() { todo!() }");
  const [result, setResult] = useState<RunDictationResult | null>(null);
  const [running, whileRunning] = useBusy();
  const workspaceRoot = snapshot.workspace_index?.workspace_root;

  function show(finished: RunDictationResult) {
    setResult(finished);
    return onRefresh();
  }

  const dictation = useLiveDictation({
    visible: true,
    mode,
    autoPaste: false,
    workspaceRoot,
    onResult({ dictation: finished }) {
      setTranscript(finished.record.raw_transcript);
      return show(finished);
    },
  });

  function chooseContext(chosen: SimulatedAppContext) {
    setContext(chosen);
    setTranscript(chosen.sample_transcript);
  }

  function run() {
    if (!transcript.trim()) return;
    const input: RunDictationInput = {
      ...context.app,
      mode,
      raw_transcript: transcript,
      selected_text: mode === "command" ? selection : null,
      workspace_root: mode === "developer" ? (workspaceRoot ?? null) : null,
      whisper_mode: mode === "whisper",
      language: snapshot.language,
    };
    dictation.setError(null);
    whileRunning(() => api.runDictationPipeline(input).then(show)).catch((failure) =>
      dictation.setError(errorMessageText(failure)),
    );
  }

  return {
    mode,
    setMode,
    context,
    chooseContext,
    transcript,
    setTranscript,
    selection,
    setSelection,
    result,
    running,
    run,
    dictation,
  };
}
