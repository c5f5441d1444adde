import { Keyboard, X } from "lucide-react";
import { type KeyboardEvent, useId, useRef, useState } from "react";
import { Button, IconButton } from "@/components";
import { joinClasses } from "@/lib/text";
import { ChordRecorder, type ChordStep } from "./ChordRecorder";

interface Props {
  shortcut: string;
  onStart: () => void;
  onError: (error: string | null) => void;
  onBind: (shortcut: string) => void;
}

export function ShortcutCapture({ shortcut, onStart, onError, onBind }: Props) {
  /** Set while listening. */
  const [recorder, setRecorder] = useState<ChordRecorder | null>(null);
  const [preview, setPreview] = useState("");
  const field = useRef<HTMLInputElement>(null);
  const hintId = useId();

  function start() {
    onStart();
    setPreview("");
    setRecorder(new ChordRecorder());
    field.current?.focus();
  }

  function take(step: ChordStep) {
    if (step.kind === "listening") {
      setPreview(step.preview);
      if (step.error !== undefined) onError(step.error);
      return;
    }
    setRecorder(null);
    if (step.kind !== "bound") return;
    field.current?.blur();
    onBind(step.shortcut);
  }

  function onKeyDown(event: KeyboardEvent) {
    if (!recorder && event.key !== "Enter" && event.key !== " ") return;
    event.preventDefault();
    event.stopPropagation();
    if (recorder) take(recorder.keyDown(event));
    else start();
  }

  // WebKit does not focus a clicked button: without this the click would first count as leaving the row.
  const keepFocus = (event: { preventDefault(): void }) => event.preventDefault();

  return (
    <div
      className="flex flex-wrap gap-2"
      onBlur={(event) => event.currentTarget.contains(event.relatedTarget) || setRecorder(null)}
    >
      <p id={hintId} className="sr-only">
        To record a custom shortcut, press Enter or Space in this field, then press the new key combination. While it is
        listening every key is captured; press Escape to cancel.
      </p>
      {/* Wide enough for the longer placeholder; the button goes below when the card is narrower. */}
      <div className="relative min-w-0 grow basis-80">
        <input
          ref={field}
          readOnly
          className={joinClasses("field cursor-pointer pr-9", recorder && "border-emerald-500")}
          aria-label="Custom quick-activation shortcut"
          aria-describedby={hintId}
          placeholder={recorder ? "Press shortcut keys… (Esc to cancel)" : "Click Bind Shortcut, then press keys…"}
          value={recorder ? preview : shortcut}
          onClick={start}
          onKeyDown={onKeyDown}
          onKeyUp={(event) => recorder && take(recorder.keyUp(event))}
        />
        {(recorder || shortcut) && (
          <IconButton
            icon={X}
            className="absolute top-1 right-1"
            label="Clear shortcut"
            title="Clear and record new shortcut"
            onMouseDown={keepFocus}
            onClick={start}
          />
        )}
      </div>
      <Button
        icon={Keyboard}
        variant={recorder ? "selected" : "secondary"}
        onMouseDown={keepFocus}
        onClick={recorder ? () => setRecorder(null) : start}
      >
        {recorder ? "Listening… (Cancel)" : "Bind Shortcut"}
      </Button>
    </div>
  );
}
