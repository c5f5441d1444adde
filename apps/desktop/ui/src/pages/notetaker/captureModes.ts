import type { CaptureMode } from "@/api";
import { platform } from "@/lib/platform";

export const CAPTURE_MODES = [
  ["mic_and_system_dual_track", "Microphone + Computer Audio"],
  ["mic_only", "Microphone Only"],
  ["system_audio_only", "Computer Audio Only"],
] as const;

export function isCaptureMode(value: unknown): value is CaptureMode {
  return CAPTURE_MODES.some(([mode]) => mode === value);
}

export function captureModeDescription(mode: CaptureMode): string {
  if (mode === "mic_only") return "Records only your microphone.";
  return mode === "system_audio_only" ? platform().systemAudioCapture : platform().dualTrackCapture;
}
