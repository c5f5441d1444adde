const SWAY_MODIFIERS: Record<string, string> = {
  Control: "Ctrl",
  CommandOrControl: "Ctrl",
  Option: "Mod1",
  Alt: "Mod1",
  Shift: "Shift",
  Command: "Mod4",
  Super: "Mod4",
};

// The keyboard's own names for the keys that a chord may end with, as the compositor reads them.
const SWAY_KEYS: Record<string, string> = {
  Space: "space",
  Enter: "Return",
  Tab: "Tab",
  Escape: "Escape",
  Backspace: "BackSpace",
  "/": "slash",
  ".": "period",
  ",": "comma",
  ";": "semicolon",
  "'": "apostrophe",
  "[": "bracketleft",
  "]": "bracketright",
  "-": "minus",
  "=": "equal",
  "`": "grave",
};

function swayKey(name: string): string | null {
  if (SWAY_KEYS[name]) return SWAY_KEYS[name];
  if (/^[A-Z0-9]$/i.test(name)) return name.toLowerCase();
  if (/^F([1-9]|1[0-2])$/.test(name)) return name;
  return null;
}

/** The compositor reads the command through a shell. */
function shellWord(path: string): string {
  return /^[\w./+-]+$/.test(path) ? path : `'${path.replaceAll("'", "'\\''")}'`;
}

/**
 * The two lines of a sway configuration that make `shortcut` dictate through `program`, or null for a shortcut of
 * modifiers alone, which the compositor binds only as a key of its own.
 */
export function swayBindingLines(shortcut: string, program: string): [string, string] | null {
  const parts = shortcut.split("+");
  const key = swayKey(parts.at(-1) ?? "");
  const modifiers = parts.slice(0, -1).map((part) => SWAY_MODIFIERS[part]);
  if (!key || modifiers.some((modifier) => !modifier)) return null;
  const keys = [...modifiers, key].join("+");
  const command = (edge: string) => `"${shellWord(program)} --dictation ${edge}"`;
  return [
    `bindsym --no-repeat ${keys} exec ${command("press")}`,
    `bindsym --release ${keys} exec ${command("release")}`,
  ];
}
