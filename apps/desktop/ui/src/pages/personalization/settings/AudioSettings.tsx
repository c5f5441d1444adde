import { type ComponentProps, useRef, useState } from "react";
import { api, type AudioCaptureConfig, type WhisperModeConfig } from "@/api";
import { Alert, ToggleRow } from "@/components";
import { useFailure, useSerialQueue } from "@/lib/tasks";

interface Props {
  initialAudio: AudioCaptureConfig;
  onSaved: () => Promise<void>;
}

/** Shows each change at once, and goes back to what the core accepted when the newest change fails. */
function useAudioConfig({ initialAudio, onSaved }: Props) {
  const [audio, setAudio] = useState(initialAudio);
  const accepted = useRef(initialAudio);
  const newest = useRef(initialAudio);
  const enqueue = useSerialQueue();
  const { error, attempt } = useFailure();

  async function change(fields: Partial<AudioCaptureConfig>) {
    const config = { ...audio, ...fields };
    newest.current = config;
    setAudio(config);
    const saved = await attempt(() => enqueue(() => api.updateAudioCaptureConfig(config)));
    if (saved) accepted.current = config;
    if (newest.current !== config) return;
    setAudio(accepted.current);
    await onSaved();
  }

  return { audio, error, change };
}

export function AudioSettings(props: Props) {
  const { audio, error, change } = useAudioConfig(props);
  const whisper = audio.whisper_mode;
  const changeWhisper = (fields: Partial<WhisperModeConfig>) => change({ whisper_mode: { ...whisper, ...fields } });
  const gain = whisper.agc_target_gain_db.toFixed(0);
  return (
    <div className="flex flex-col gap-2">
      <ToggleRow
        label="True Whisper Mode DSP"
        description="High-gain adaptive AGC + RNNoise spectral denoise + lowered Silero VAD."
        checked={whisper.enabled}
        onChange={(enabled) => changeWhisper({ enabled })}
      />
      <div className="grid gap-2 @sm:grid-cols-2">
        <Slider
          label="AGC Gain Target"
          shown={`+${gain} dB`}
          aria-label="AGC gain target"
          aria-valuetext={`+${gain} decibels`}
          min={12}
          max={30}
          step={1}
          value={whisper.agc_target_gain_db}
          onChange={(agc_target_gain_db) => changeWhisper({ agc_target_gain_db })}
        />
        <Slider
          label="Silero VAD Threshold"
          shown={whisper.vad_threshold.toFixed(2)}
          aria-label="Silero VAD threshold"
          min={0.12}
          max={0.6}
          step={0.02}
          value={whisper.vad_threshold}
          onChange={(vad_threshold) => changeWhisper({ vad_threshold })}
        />
      </div>
      <ToggleRow
        label="Auto-Duck System Media During Dictation"
        description={`Lowers playback volume to ${Math.round(audio.ducking_level * 100)}% while recording.`}
        checked={audio.duck_system_audio}
        onChange={(duck_system_audio) => change({ duck_system_audio })}
      />
      <Alert>{error}</Alert>
    </div>
  );
}

interface SliderProps extends Omit<ComponentProps<"input">, "onChange"> {
  label: string;
  shown: string;
  onChange: (value: number) => void;
}

function Slider({ label, shown, onChange, ...input }: SliderProps) {
  return (
    <label className="tile flex flex-col gap-2">
      <span className="flex justify-between gap-2 text-xs font-medium">
        <span>{label}</span>
        <span className="text-accent tabular-nums">{shown}</span>
      </span>
      <input type="range" onChange={(event) => onChange(Number(event.target.value))} {...input} />
    </label>
  );
}
