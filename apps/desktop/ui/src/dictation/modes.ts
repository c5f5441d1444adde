import type { DictationMode } from "@/api";

export const MODE_OPTIONS = (["dictate", "whisper", "command", "scribe", "developer"] as const).map((mode) => ({
  value: mode,
  label: mode,
}));

export function dictationPlaceholders(shortcut?: string): Record<DictationMode, string> {
  const label = shortcut?.trim() || "your dictation shortcut";
  return {
    dictate: `Click the mic or press ${label} to dictate...`,
    whisper: `[Whisper AGC +24dB] Speak quietly — click mic or press ${label}...`,
    command: `Highlight text, press ${label}, and speak edit command...`,
    scribe: "Long-form brain-dump mode — click mic to start recording...",
    developer: `Dictate @file paths or symbols — click mic or press ${label}...`,
  };
}
