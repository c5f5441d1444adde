import { ChartColumn } from "lucide-react";
import type { DailyUsage } from "@/api";
import { TitledCard } from "@/components";

const MIN_BAR_PERCENT = 14;

export function WordVolumeCard({ days }: { days: DailyUsage[] }) {
  const peak = Math.max(1, ...days.map((day) => day.total_words));
  return (
    <TitledCard icon={ChartColumn} title="6-Day Word Volume">
      <div className="flex justify-around gap-1 @xl:gap-3">
        {days.length === 0 && <p className="py-4 text-muted">The words you dictate add up here, day by day.</p>}
        {days.map((day) => {
          const tooltip = `${day.date}: ${day.total_words} words (${Math.round(day.average_wpm)} WPM)`;
          const percent = Math.max(MIN_BAR_PERCENT, Math.round((day.total_words / peak) * 100));
          return (
            <div key={day.date} className="flex max-w-20 min-w-0 flex-1 flex-col items-center gap-1.5">
              <div className="flex h-24 w-full items-end rounded-lg bg-slate-500/8">
                <div
                  role="img"
                  aria-label={tooltip}
                  title={tooltip}
                  style={{ height: `${percent}%` }}
                  className="w-full rounded-lg bg-linear-to-t from-emerald-600 to-emerald-400 hover:brightness-110"
                />
              </div>
              <span className="text-center text-[11px] text-muted tabular-nums">{day.date.slice(5)}</span>
            </div>
          );
        })}
      </div>
    </TitledCard>
  );
}
