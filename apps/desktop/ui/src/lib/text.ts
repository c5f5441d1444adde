export function joinClasses(...parts: (string | false | null | undefined)[]): string {
  return parts.filter(Boolean).join(" ");
}

/** The core rejects with a bare string, everything else with an error object. */
export function errorMessageText(failure: unknown): string {
  const message = (failure as { message?: unknown } | null | undefined)?.message;
  return typeof message === "string" ? message : String(failure);
}

/** The trimmed pieces between separators, without the empty ones. */
export function splitTrimmed(text: string, separator: string | RegExp): string[] {
  return text
    .split(separator)
    .map((piece) => piece.trim())
    .filter(Boolean);
}

/** Whether one of `texts` contains `query` in any letter case. A blank query matches everything. */
export function matchesQuery(query: string | null, texts: string[]): boolean {
  return !query?.trim() || texts.some((text) => text.toLowerCase().includes(query.toLowerCase()));
}

export function prettyJson(value: unknown): string {
  return JSON.stringify(value, null, 2);
}
