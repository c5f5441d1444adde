import { Mic, MicOff, Square, X } from "lucide-react";
import { type DictationMode, type HudState, type StopLiveDictationResult, useCoreEvent } from "@/api";
import { Badge, IconButton, Segmented, Spinner } from "@/components";
import { platform } from "@/lib/platform";
import { joinClasses } from "@/lib/text";
import { LevelMeter } from "./LevelMeter";
import { dictationPlaceholders, MODE_OPTIONS } from "./modes";
import { MutedNotice } from "./MutedNotice";
import { type LiveDictation, useLiveDictation } from "./useLiveDictation";

/** Shown until the core has named the engine: a guess could call a cloud engine a local one. */
export const UNKNOWN_ENGINE = "…";

interface Props {
  /** While hidden the panel keeps following the dictation. */
  visible: boolean;
  onClose: () => void;
  mode: DictationMode;
  onModeChange: (mode: DictationMode) => void;
  airGapped: boolean;
  activeProviderLabel: string;
  privacyShieldBlocked: boolean;
  onDictationComplete?: (result: StopLiveDictationResult) => void;
  standalone?: boolean;
  externalState?: HudState | null;
  shortcutLabel?: string;
}

export function LiveDictationPanel(props: Props) {
  const { visible, mode, standalone, externalState } = props;
  const dictation = useLiveDictation({
    visible,
    mode,
    externalState,
    autoPaste: true,
    onResult: (result) => props.onDictationComplete?.(result),
  });
  useCoreEvent("tq://dictation-state", (event) => props.onModeChange(event.mode));
  if (!visible) return null;

  const { error, preview } = dictation;
  const title = standalone ? "Floating HUD" : platform().hudPreview;
  return (
    <section
      aria-label={standalone ? title : `Floating ${title}`}
      className={joinClasses(
        "flex flex-col gap-3 rounded-2xl border border-edge bg-surface p-4 shadow-2xl",
        standalone ? "relative" : "fixed right-4 bottom-4 z-30 w-[390px] max-w-[calc(100vw-2rem)]",
      )}
    >
      <div className="flex items-center gap-2">
        <RecordButton dictation={dictation} />
        <div className="ml-1 flex min-w-0 flex-1 flex-col items-start gap-0.5">
          <span className="font-semibold">{title}</span>
          <Badge tone={mode === "whisper" ? "violet" : "emerald"}>
            <span className="sr-only">Mode: </span>
            {mode}
          </Badge>
        </div>
        <BoundaryBadge blocked={props.privacyShieldBlocked} airGapped={props.airGapped} />
        <IconButton icon={X} label={standalone ? "Close HUD" : "Close HUD preview"} onClick={props.onClose} />
      </div>
      <MutedNotice dictation={dictation}>Mic is muted</MutedNotice>
      <div className="tile flex flex-col gap-2">
        <div className="flex items-center justify-between">
          <LevelMeter
            recording={dictation.recording}
            whisper={mode === "whisper"}
            externalLevels={externalState?.waveform_levels}
          />
          <StateWord dictation={dictation} />
        </div>
        <p
          className={joinClasses(
            "line-clamp-3 text-xs leading-relaxed",
            error ? "text-rose-700 dark:text-rose-300" : !preview && "text-muted",
          )}
        >
          {error || preview || dictationPlaceholders(props.shortcutLabel)[mode]}
        </p>
        <span role="alert" className="sr-only">
          {error && `Dictation error: ${error}`}
        </span>
      </div>
      <Segmented label="Dictation mode" value={mode} options={MODE_OPTIONS} onChange={props.onModeChange} />
      <p className="hint truncate text-center">
        <span className="sr-only">Speech engine: </span>
        {props.activeProviderLabel}
      </p>
    </section>
  );
}

function RecordButton({ dictation: { recording, processing, muted, toggle } }: { dictation: LiveDictation }) {
  const Icon = recording ? Square : muted ? MicOff : Mic;
  const startName = muted ? "Start dictation (microphone is muted)" : "Start dictation";
  return (
    <button
      type="button"
      aria-label={recording ? "Stop dictation and transcribe" : startName}
      title={recording ? "Stop & transcribe" : "Start live mic dictation"}
      disabled={processing}
      onClick={toggle}
      className={joinClasses(
        "grid size-11 shrink-0 place-items-center rounded-full text-white transition-colors disabled:opacity-60",
        recording ? "bg-rose-600 hover:bg-rose-700" : "bg-emerald-600 hover:bg-emerald-700",
      )}
    >
      {processing ? <Spinner /> : <Icon aria-hidden className="size-5" />}
    </button>
  );
}

function BoundaryBadge({ blocked, airGapped }: { blocked: boolean; airGapped: boolean }) {
  if (blocked) return <Badge tone="rose">Blocked</Badge>;
  return airGapped ? <Badge tone="emerald">Hollin Mode</Badge> : <Badge tone="sky">Zero-Shot Guard</Badge>;
}

function stateWords({ muted, recording, processing }: LiveDictation) {
  if (muted) return { shown: "MUTED", spoken: "Microphone muted" };
  if (recording) return { shown: "REC", spoken: "Recording" };
  return processing ? { shown: "STT...", spoken: "Transcribing" } : { shown: "READY", spoken: "Ready" };
}

function StateWord({ dictation }: { dictation: LiveDictation }) {
  const { shown, spoken } = stateWords(dictation);
  return (
    <span role="status" className="eyebrow">
      <span aria-hidden>{shown}</span>
      <span className="sr-only normal-case">Dictation status: {spoken}</span>
    </span>
  );
}
