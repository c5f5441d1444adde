import { useState } from "react";
import { api, type DictationMode, useCoreEvent } from "@/api";
import { ignoreFailure } from "@/lib/tasks";

/** Whether the Hub's own dictation panel shows, and in which mode. */
export function useHudPreview() {
  const [visible, setVisible] = useState(false);
  const [mode, setMode] = useState<DictationMode>("dictate");

  function show(next: DictationMode) {
    setMode(next);
    setVisible(true);
  }

  useCoreEvent("tq://hotkey-event", (event) => {
    if (event.state === "pressed") show(event.mode);
  });
  useCoreEvent("tq://dictation-state", (event) => {
    if (event.status === "recording" || event.status === "error") show(event.mode);
    if (event.status === "idle") setVisible(false);
  });

  function toggle() {
    setVisible(!visible);
    api.previewNativeHud(!visible, mode).catch(ignoreFailure);
  }

  return { visible, mode, setMode, toggle, hide: () => setVisible(false) };
}
