import type { AnalyticsSnapshot, AppCategory, DictationRecord } from "@/api";
import { roundToTenth } from "@/lib/format";

function day(
  date: string,
  dictation_count: number,
  total_words: number,
  total_audio_ms: number,
  fillers_removed: number,
  average_wpm: number,
) {
  return { date, dictation_count, total_words, total_audio_ms, fillers_removed, average_wpm };
}

function wordsByCategory(history: DictationRecord[]): [AppCategory, number][] {
  const words = new Map<AppCategory, number>([
    ["code_ide", 6420],
    ["work_chat", 4180],
    ["email", 2840],
    ["docs_notes", 1380],
  ]);
  for (const record of history)
    words.set(record.app_category, (words.get(record.app_category) ?? 0) + record.word_count);
  return [...words];
}

/** A made-up past with the stored history on top. */
export function previewAnalytics({ history }: { history: DictationRecord[] }): AnalyticsSnapshot {
  const sum = (field: "word_count" | "fillers_removed" | "audio_duration_ms") =>
    history.reduce((total, record) => total + record[field], 0);
  const words = sum("word_count");
  const fillers = sum("fillers_removed");
  const audioMs = sum("audio_duration_ms") + 4_920_000;
  const totalWords = 14820 + words;
  const averageWpm = roundToTenth(totalWords / (audioMs / 60_000));
  return {
    total_dictations: 186 + history.length,
    total_words: totalWords,
    average_wpm: averageWpm,
    time_saved_seconds: Math.max(0, Math.round((totalWords / 45) * 60 - audioMs / 1000)),
    current_streak_days: 14,
    longest_streak_days: 29,
    fillers_eliminated: 642 + fillers,
    words_by_category: wordsByCategory(history),
    recent_days: [
      day("2026-11-26", 24, 1940, 810_000, 78, 143.7),
      day("2026-11-27", 31, 2410, 990_000, 94, 146.1),
      day("2026-11-28", 19, 1520, 650_000, 61, 140.3),
      day("2026-11-29", 28, 2290, 940_000, 88, 146.2),
      day("2026-11-30", 36, 2980, 1_210_000, 112, 147.8),
      day("2026-12-01", 27 + history.length, 2150 + words, 890_000, 84 + fillers, averageWpm),
    ],
  };
}
