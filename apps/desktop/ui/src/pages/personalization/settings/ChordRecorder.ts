import { platform } from "@/lib/platform";
import { classifyHotkeyKeyDown, heldModifierNames, isSuperKey, type KeyEvent } from "./hotkeyKeys";

/** `error` replaces the shown error; when it is absent the shown one stays. */
export type ChordStep =
  | { kind: "listening"; preview: string; error?: string | null }
  | { kind: "cancelled" }
  | { kind: "bound"; shortcut: string };

type Modifier = "ctrlKey" | "altKey" | "shiftKey" | "metaKey";

const MODIFIERS: Record<string, Modifier> = { Control: "ctrlKey", Alt: "altKey", Shift: "shiftKey", Meta: "metaKey" };

function modifierOf(event: KeyEvent): Modifier | undefined {
  if (isSuperKey(event)) return "metaKey";
  return MODIFIERS[/^(.+)(?:Left|Right)$/.exec(event.code)?.[1] ?? event.key];
}

/** Turns key events into a shortcut: modifiers and a key, two or more modifiers, or the right Option key alone. */
export class ChordRecorder {
  /** The most modifiers that were held at once. */
  private peak: string[] = [];
  private rightOptionAlone = false;
  private superHeld = false;

  keyDown(raw: KeyEvent): ChordStep {
    const event = this.afterEvent(raw, true);
    const key = classifyHotkeyKeyDown(event);
    if (key.kind === "modifiers_only") return this.modifierDown(event);
    this.reset();
    switch (key.kind) {
      case "ok":
        return { kind: "bound", shortcut: key.chord };
      case "cancel":
        return { kind: "cancelled" };
      case "clear":
        return { kind: "listening", preview: "", error: null };
      case "missing_modifier":
        return refusal(`Hold at least one modifier key (${platform().modifierKeys}) with ${key.label}.`);
      case "shift_types":
        return refusal(
          `Shift+${key.label} types a character, so every application would lose it. Hold another modifier too.`,
        );
      case "unsupported":
        return refusal(`Unsupported key "${key.label}". Try Space, A–Z, 0–9, F1–F12, Enter, or punctuation.`);
    }
  }

  keyUp(raw: KeyEvent): ChordStep {
    const held = heldModifierNames(this.afterEvent(raw, false));
    if (held.length > 0) return { kind: "listening", preview: this.preview(held) };
    const shortcut = this.peak.length >= 2 ? this.peak.join("+") : this.rightOptionAlone && "RightOption";
    this.reset();
    return shortcut ? { kind: "bound", shortcut } : { kind: "listening", preview: "" };
  }

  /** The modifiers once `event` has happened. WebKitGTK still reports a modifier in its own key-up. */
  private afterEvent(event: KeyEvent, down: boolean): KeyEvent {
    const { code, key, ctrlKey, altKey, shiftKey, metaKey } = event;
    const own = modifierOf(event);
    if (own === "metaKey") this.superHeld = down;
    return { code, key, ctrlKey, altKey, shiftKey, metaKey: metaKey || this.superHeld, ...(own && { [own]: down }) };
  }

  private modifierDown(event: KeyEvent): ChordStep {
    const held = heldModifierNames(event);
    if (held.length >= this.peak.length) this.peak = held;
    if (this.peak.length >= 2) this.rightOptionAlone = false;
    else if (event.code === "AltRight") this.rightOptionAlone = true;
    return { kind: "listening", preview: this.preview(held), error: null };
  }

  private preview(held: string[]): string {
    if (this.peak.length >= 2) return `${this.peak.join("+")} (release to bind, or press a key)`;
    return held.length > 0 ? `${held.join("+")}+…` : "";
  }

  private reset() {
    this.peak = [];
    this.rightOptionAlone = false;
  }
}

function refusal(error: string): ChordStep {
  return { kind: "listening", preview: "", error };
}
