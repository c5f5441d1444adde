import { useEffect, useRef } from "react";
import type { HotkeyRuntimeStatus } from "@/api";
import { Alert, Button, Field, Select } from "@/components";
import { platform } from "@/lib/platform";
import { swayBindingLines } from "./desktopBinding";
import { ShortcutCapture } from "./ShortcutCapture";
import { type HotkeyOptions, useHotkey } from "./useHotkey";
import { useVoiceOver, VOICEOVER_SAFE_SHORTCUT, voiceOverShortcutConflict } from "./voiceOver";

const CUSTOM = "__custom__";
const TRIGGERS = [
  ["hold_to_talk", "Hold to Talk"],
  ["toggle_to_talk", "Toggle to Talk"],
  ["double_tap_latch", "Double-Tap Latch"],
] as const;
const MODES = [
  ["dictate", "Dictate"],
  ["whisper", "Whisper"],
  ["command", "Command"],
  ["scribe", "Scribe"],
  ["developer", "Developer"],
] as const;

interface Props extends HotkeyOptions {
  shown: boolean;
  status: HotkeyRuntimeStatus | null;
}

export function HotkeySettings({ shown, status, ...options }: Props) {
  const { hotkey, notice, error, setError, clearMessages, save } = useHotkey(options);
  const { isMac, shortcutPresets } = platform();
  const conflict = voiceOverShortcutConflict(useVoiceOver(shown && isMac), hotkey.shortcut, status);

  // The warning's button goes with the warning, and the focus must not go with it.
  const presetSelector = useRef<HTMLSelectElement>(null);
  const returnFocus = useRef(false);
  useEffect(() => {
    if (conflict || !returnFocus.current) return;
    returnFocus.current = false;
    presetSelector.current?.focus();
  }, [conflict]);

  function switchToSafeShortcut() {
    returnFocus.current = true;
    void save({ shortcut: VOICEOVER_SAFE_SHORTCUT });
  }

  return (
    <div className="relative flex flex-col gap-3 border-t border-line pt-4">
      <div className="grid grid-cols-2 gap-3">
        <Field label="Quick Activation" className="col-span-2">
          <Select
            ref={presetSelector}
            value={Object.hasOwn(shortcutPresets, hotkey.shortcut) ? hotkey.shortcut : CUSTOM}
            options={[...Object.entries(shortcutPresets), [CUSTOM, "Custom Chord…"]]}
            onChange={(shortcut) => shortcut === CUSTOM || save({ shortcut })}
          />
        </Field>
        <Field label="Trigger">
          <Select value={hotkey.trigger} options={TRIGGERS} onChange={(trigger) => save({ trigger })} />
        </Field>
        <Field label="Default Mode">
          <Select value={hotkey.mode} options={MODES} onChange={(mode) => save({ mode })} />
        </Field>
      </div>
      {conflict && (
        <VoiceOverWarning
          subject={
            conflict === "configured"
              ? `shortcut (${hotkey.shortcut})`
              : `fallback shortcut (${status?.active_shortcut})`
          }
          onSwitch={switchToSafeShortcut}
        />
      )}
      <ShortcutCapture
        shortcut={hotkey.shortcut}
        onStart={clearMessages}
        onError={setError}
        onBind={(shortcut) => save({ shortcut })}
      />
      {status && <RuntimeStatus status={status} onRetry={() => save({})} />}
      <Alert kind="success">{notice}</Alert>
      <Alert>{error}</Alert>
    </div>
  );
}

function RuntimeStatus({ status, onRetry }: { status: HotkeyRuntimeStatus; onRetry: () => void }) {
  if (status.desktop_binding_program) {
    return (
      <DesktopBinding
        shortcut={status.configured_shortcut}
        program={status.desktop_binding_program}
        note={status.note}
      />
    );
  }
  if (!status.using_fallback) {
    // The note says why there is no hotkey at all, or where it is not heard.
    return (
      <>
        {status.active_shortcut && (
          <p className="hint">
            Listening globally: {status.active_shortcut}
            {status.assigned_trigger && ` (the desktop assigned: ${status.assigned_trigger})`}
          </p>
        )}
        <Alert kind="warning">{status.note}</Alert>
      </>
    );
  }
  return (
    <Alert
      kind="warning"
      action={
        <Button size="small" onClick={onRetry}>
          Retry Shortcut
        </Button>
      }
    >
      Fallback active: {status.active_shortcut} ({status.note ?? platform().fallbackShortcutNote})
    </Alert>
  );
}

// The core's note says what to bind; the lines are the sway configuration for the chosen shortcut.
function DesktopBinding({ shortcut, program, note }: { shortcut: string; program: string; note: string | null }) {
  const lines = swayBindingLines(shortcut, program);
  return (
    <Alert kind="warning">
      <p>{note}</p>
      {lines && (
        <>
          <p className="my-2">For sway, add these lines to its configuration and reload it:</p>
          <pre aria-label="Compositor configuration">{lines.join("\n")}</pre>
        </>
      )}
    </Alert>
  );
}

function VoiceOverWarning({ subject, onSwitch }: { subject: string; onSwitch: () => void }) {
  const title = "VoiceOver is on: shortcut conflict";
  return (
    <div role="group" aria-label={title}>
      <Alert kind="warning">
        <p className="font-semibold">{title}</p>
        <p className="my-2">
          Your {subject} is still active. VoiceOver also uses Control + Option, so its commands may start dictation. You
          can keep this shortcut when VoiceOver is off, or choose an alternative while using VoiceOver. Nothing has been
          changed.
        </p>
        <Button size="small" onClick={onSwitch}>
          Use Control + Shift + Space instead
        </Button>
      </Alert>
    </div>
  );
}
