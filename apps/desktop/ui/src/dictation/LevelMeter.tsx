import { useEffect, useState } from "react";
import { isNativeShell, useCoreEvent } from "@/api";
import { usePrefersReducedMotion } from "@/lib/reducedMotion";
import { joinClasses } from "@/lib/text";

const RESTING_LEVELS = [0.16, 0.24, 0.32, 0.28, 0.42, 0.34, 0.24, 0.36, 0.44, 0.28, 0.2, 0.26];
const FLAT_LEVELS = [0.12, 0.14, 0.16, 0.14, 0.12, 0.14, 0.16, 0.14, 0.12, 0.14, 0.16, 0.14];
const SIMULATION_STEP_MS = 110;

function idleWaveform(count: number, active: boolean): number[] {
  return Array<number>(Math.max(1, count)).fill(active ? 0.5 : 0.14);
}

function simulatedLevel(index: number, whisper: boolean): number {
  const level = (whisper ? 0.28 : 0.46) * 0.5 + Math.abs(Math.sin(Date.now() / 190 + index * 0.65)) * 0.65;
  return Math.min(0.98, Math.max(0.12, level));
}

interface Props {
  recording: boolean;
  whisper: boolean;
  externalLevels?: number[];
}

/** Holds the levels itself, so that a dozen updates a second redraw nothing else. */
export function LevelMeter({ recording, whisper, externalLevels }: Props) {
  const [levels, setLevels] = useState(RESTING_LEVELS);
  const reducedMotion = usePrefersReducedMotion();

  useCoreEvent("tq://dictation-meter", ({ waveform_levels }) =>
    setLevels(waveform_levels.length > 0 ? waveform_levels : FLAT_LEVELS),
  );

  useEffect(() => {
    if (externalLevels?.length) setLevels(externalLevels);
  }, [externalLevels]);

  useEffect(() => {
    if (isNativeShell() || !recording || reducedMotion) return;
    const simulate = () => setLevels((current) => current.map((_, index) => simulatedLevel(index, whisper)));
    const timer = setInterval(simulate, SIMULATION_STEP_MS);
    return () => clearInterval(timer);
  }, [recording, reducedMotion, whisper]);

  const shown = reducedMotion
    ? idleWaveform(levels.length, recording)
    : levels.map((level) => (recording ? level : Math.max(0.12, level * 0.35)));
  return (
    <div aria-hidden className="flex h-[30px] items-center gap-1">
      {shown.map((level, index) => (
        <span
          key={index}
          style={{ height: Math.round(level * 26) + 4 }}
          className={joinClasses(
            "w-1.5 rounded-full transition-[height] duration-75",
            recording ? "bg-emerald-500" : "bg-slate-400 dark:bg-zinc-600",
          )}
        />
      ))}
    </div>
  );
}
