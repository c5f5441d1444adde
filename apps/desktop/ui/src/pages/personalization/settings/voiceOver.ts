import { useEffect, useState } from "react";
import { api, type HotkeyRuntimeStatus } from "@/api";
import { splitTrimmed } from "@/lib/text";

export const VOICEOVER_SAFE_SHORTCUT = "Control+Shift+Space";
const POLL_MS = 1000;

function usesControlOption(shortcut: string): boolean {
  const parts = splitTrimmed(shortcut.toLowerCase(), "+");
  const holds = (...names: string[]) => names.some((name) => parts.includes(name));
  return holds("control", "ctrl") && holds("option", "alt", "leftoption", "rightoption");
}

/** Which shortcut, if any, holds the keys that VoiceOver's own commands start with. */
export function voiceOverShortcutConflict(voiceOverOn: boolean, shortcut: string, status: HotkeyRuntimeStatus | null) {
  if (!voiceOverOn) return null;
  if (usesControlOption(shortcut)) return "configured";
  return status?.using_fallback && usesControlOption(status.active_shortcut ?? "") ? "fallback" : null;
}

/** Whether VoiceOver runs, asked for only while `watching` and the page is visible. */
export function useVoiceOver(watching: boolean): boolean {
  const [on, setOn] = useState(false);
  useEffect(() => {
    if (!watching) return;
    let stopped = false;
    let asking = false;
    async function poll() {
      if (asking || document.hidden) return;
      asking = true;
      const answer = await api.getVoiceOverEnabled().catch(() => false);
      asking = false;
      if (!stopped) setOn(answer);
    }
    void poll();
    const timer = setInterval(poll, POLL_MS);
    window.addEventListener("focus", poll);
    document.addEventListener("visibilitychange", poll);
    return () => {
      stopped = true;
      clearInterval(timer);
      window.removeEventListener("focus", poll);
      document.removeEventListener("visibilitychange", poll);
    };
  }, [watching]);
  return on;
}
