import { joinClasses } from "@/lib/text";

interface Props<Value extends string> {
  label: string;
  value: Value;
  options: readonly { value: Value; label: string; hint?: string }[];
  onChange: (value: NoInfer<Value>) => void;
  /** One above the other, for labels too long to share a row or to be cut short. */
  stacked?: boolean;
}

/** A row of buttons of which one is pressed. */
export function Segmented<Value extends string>({ label, value, options, onChange, stacked }: Props<Value>) {
  return (
    <div
      role="group"
      aria-label={label}
      className={joinClasses(
        "flex gap-0.5 rounded-lg bg-slate-200/60 p-0.5 dark:bg-zinc-800",
        stacked && "flex-col text-left",
      )}
    >
      {options.map((option) => (
        <button
          key={option.value}
          type="button"
          title={option.hint}
          aria-pressed={option.value === value}
          onClick={() => onChange(option.value)}
          className={joinClasses(
            "grow rounded-md px-2 py-1.5 text-xs font-medium transition-colors @xl:px-3",
            stacked && "text-left",
            option.value === value ? "bg-white shadow-xs dark:bg-zinc-600" : "text-muted hover:text-inherit",
          )}
        >
          {option.label}
        </button>
      ))}
    </div>
  );
}
