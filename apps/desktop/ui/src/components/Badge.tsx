import type { ReactNode } from "react";
import { joinClasses } from "@/lib/text";

export const TONE_CLASSES = {
  neutral: "border-slate-200 bg-slate-100 text-slate-700 dark:border-zinc-700 dark:bg-zinc-800 dark:text-zinc-300",
  emerald:
    "border-emerald-200 bg-emerald-50 text-emerald-700 dark:border-emerald-500/30 dark:bg-emerald-500/10 dark:text-emerald-300",
  amber:
    "border-amber-200 bg-amber-50 text-amber-700 dark:border-amber-500/30 dark:bg-amber-500/10 dark:text-amber-300",
  rose: "border-rose-200 bg-rose-50 text-rose-700 dark:border-rose-500/30 dark:bg-rose-500/10 dark:text-rose-300",
  sky: "border-sky-200 bg-sky-50 text-sky-700 dark:border-sky-500/30 dark:bg-sky-500/10 dark:text-sky-300",
  violet:
    "border-violet-200 bg-violet-50 text-violet-700 dark:border-violet-500/30 dark:bg-violet-500/10 dark:text-violet-300",
};

export type Tone = keyof typeof TONE_CLASSES;

interface Props {
  children: ReactNode;
  tone?: Tone;
  className?: string;
}

export function Badge({ children, tone = "neutral", className }: Props) {
  return (
    <span
      className={joinClasses(
        "relative inline-flex max-w-full items-center gap-1 rounded-xl border px-2 py-0.5 text-xs font-medium wrap-anywhere [&>svg]:size-3 [&>svg]:shrink-0",
        TONE_CLASSES[tone],
        className,
      )}
    >
      {children}
    </span>
  );
}
