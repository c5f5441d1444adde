import { useRef, useState } from "react";
import { api, type HotkeyConfig, type HotkeyRuntimeStatus } from "@/api";
import { ignoreFailure, useFailure, useSerialQueue } from "@/lib/tasks";

export interface HotkeyOptions {
  initialHotkey: HotkeyConfig;
  onStatus: (status: HotkeyRuntimeStatus) => void;
  onSaved: () => Promise<void>;
}

/** The hotkey as the core holds it: a shortcut that could not be registered is never shown as set. */
export function useHotkey({ initialHotkey, onStatus, onSaved }: HotkeyOptions) {
  const [hotkey, setHotkey] = useState(initialHotkey);
  const [notice, setNotice] = useState<string | null>(null);
  const { error, setError, attempt } = useFailure();
  const stored = useRef(initialHotkey);
  const enqueue = useSerialQueue();

  async function store(fields: Partial<HotkeyConfig>) {
    stored.current = await api.updateHotkeyConfig({ ...stored.current, ...fields });
    setHotkey(stored.current);
    const status = await api.getHotkeyRuntimeStatus();
    onStatus(status);
    setNotice(`Active quick-activation shortcut: ${status.active_shortcut || stored.current.shortcut}`);
    await onSaved();
  }

  async function save(fields: Partial<HotkeyConfig>) {
    setNotice(null);
    const saved = await attempt(() => enqueue(() => store(fields)));
    if (!saved) await api.getHotkeyRuntimeStatus().then(onStatus, ignoreFailure);
  }

  function clearMessages() {
    setNotice(null);
    setError(null);
  }

  return { hotkey, notice, error, setError, clearMessages, save };
}
