import { Clock, Flame, Gauge, Sparkles } from "lucide-react";
import type { AnalyticsSnapshot } from "@/api";
import { StatCard } from "@/components";

const TYPING_WPM = 45;

export function UsageStats({ analytics }: { analytics: AnalyticsSnapshot }) {
  const wpm = analytics.average_wpm;
  return (
    <div className="grid grid-cols-2 gap-4 @3xl:grid-cols-4">
      <StatCard
        icon={Gauge}
        label="Speaking Speed"
        value={`${wpm.toFixed(1)} WPM`}
        hint={`${(wpm / TYPING_WPM).toFixed(1)}x faster than ${TYPING_WPM} WPM typing`}
      />
      <StatCard
        icon={Clock}
        label="Time Saved"
        value={`${(analytics.time_saved_seconds / 3600).toFixed(1)} hrs`}
        hint={`${analytics.total_dictations.toLocaleString()} dictation turns`}
      />
      <StatCard
        icon={Flame}
        label="Daily Streak"
        value={`${analytics.current_streak_days} days`}
        hint={`Longest streak: ${analytics.longest_streak_days} days`}
      />
      <StatCard
        icon={Sparkles}
        label="Words & Cleanup"
        value={analytics.total_words.toLocaleString()}
        hint={`${analytics.fillers_eliminated.toLocaleString()} fillers stripped`}
      />
    </div>
  );
}
