import { platform } from "@/lib/platform";

export type KeyEvent = Pick<KeyboardEvent, "code" | "key" | "ctrlKey" | "altKey" | "shiftKey" | "metaKey">;

type KeyDown =
  | { kind: "cancel" | "clear" | "modifiers_only" }
  | { kind: "missing_modifier" | "unsupported" | "shift_types"; label: string }
  | { kind: "ok"; chord: string };

const NAMES_BY_CODE = new Map(
  Object.entries({
    Space: "Space",
    Enter: "Enter",
    NumpadEnter: "Enter",
    Tab: "Tab",
    Escape: "Escape",
    Backspace: "Backspace",
    Slash: "/",
    Period: ".",
    Comma: ",",
    Semicolon: ";",
    Quote: "'",
    BracketLeft: "[",
    BracketRight: "]",
    Minus: "-",
    Equal: "=",
    Backquote: "`",
  }),
);

const NAMES_BY_TEXT = new Map(
  Object.entries({
    enter: "Enter",
    return: "Enter",
    tab: "Tab",
    escape: "Escape",
    esc: "Escape",
    backspace: "Backspace",
  }),
);

const SELF_NAMING_CODE = /^(Key[A-Z]|Digit\d|F([1-9]|1[0-2]))$/;
const MODIFIER_CODE = /^(Control|Alt|Shift|Meta)(Left|Right)$/;
const MODIFIER_KEY = /^(Control|Alt|AltGraph|Shift|Meta)$/;

// WebKitGTK calls the Super key by these names, and does not report it as `metaKey`.
export const isSuperKey = ({ code, key }: KeyEvent) => /^OS(Left|Right)$/.test(code) || key === "Super" || key === "OS";

/** Always in the same order, whichever was pressed first. */
export function heldModifierNames(event: KeyEvent): string[] {
  const { altKey, metaKey } = platform();
  const names = [
    event.ctrlKey && "Control",
    event.altKey && altKey,
    event.shiftKey && "Shift",
    event.metaKey && metaKey,
  ];
  return names.filter((name) => name !== false);
}

/** The name that a key is bound under. Its place on the keyboard decides, because modifiers change its text. */
export function hotkeyKeyName(code: string, key: string): string | undefined {
  const byCode = NAMES_BY_CODE.get(code) ?? (SELF_NAMING_CODE.test(code) && code.replace(/^(Key|Digit)/, ""));
  if (byCode) return byCode;
  if (key === " ") return "Space";
  const text = key.trim();
  return /^([a-z\d/.,;'[\]=`-]|f([1-9]|1[0-2]))$/i.test(text)
    ? text.toUpperCase()
    : NAMES_BY_TEXT.get(text.toLowerCase());
}

export function classifyHotkeyKeyDown(event: KeyEvent): KeyDown {
  const { code, key } = event;
  if (MODIFIER_CODE.test(code) || MODIFIER_KEY.test(key) || isSuperKey(event)) return { kind: "modifiers_only" };
  const held = heldModifierNames(event);
  const name = hotkeyKeyName(code, key);
  const label = name || key || code || "key";
  if (held.length > 0 && !name) return { kind: "unsupported", label };
  // Shift and a character key is what the user types: bound, it would take that character from every application.
  if (held.join() === "Shift" && name && (name.length === 1 || name === "Space")) return { kind: "shift_types", label };
  if (held.length > 0) return { kind: "ok", chord: [...held, name].join("+") };
  const is = (wanted: string) => code === wanted || key === wanted;
  if (is("Escape")) return { kind: "cancel" };
  return is("Backspace") || is("Delete") ? { kind: "clear" } : { kind: "missing_modifier", label };
}
