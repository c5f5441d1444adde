import type { AppCategory } from "@/api";

const APP_CATEGORY_LABELS: Record<AppCategory, string> = {
  work_chat: "Work Chat",
  email: "Email",
  code_ide: "Code / IDE",
  terminal: "Terminal",
  docs_notes: "Docs & Notes",
  browser: "Browser",
  social: "Social",
  meeting: "Meeting",
  password_manager: "Password Manager",
  banking_finance: "Banking / Finance",
  unknown: "General",
};

const twoDigits = (value: number) => String(value).padStart(2, "0");

export function appCategoryLabel(category: AppCategory): string {
  return APP_CATEGORY_LABELS[category] ?? category;
}

/** "59s" or "1m 01s". */
export function formatDurationShort(ms: number): string {
  const seconds = Math.floor(ms / 1000);
  return seconds < 60 ? `${seconds}s` : `${Math.floor(seconds / 60)}m ${twoDigits(seconds % 60)}s`;
}

/** "62:05": minutes do not wrap. */
export function formatClock(ms: number): string {
  const seconds = Math.floor(ms / 1000);
  return `${twoDigits(Math.floor(seconds / 60))}:${twoDigits(seconds % 60)}`;
}

export function formatTimestamp(text: string): string {
  const date = new Date(text);
  if (Number.isNaN(date.getTime())) return text;
  return date.toLocaleString(undefined, { month: "short", day: "numeric", hour: "2-digit", minute: "2-digit" });
}

export function roundToTenth(value: number): number {
  return Math.round(value * 10) / 10;
}
