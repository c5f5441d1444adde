import { type ComponentProps, useId } from "react";
import { joinClasses } from "@/lib/text";

interface SwitchProps extends Omit<ComponentProps<"button">, "onChange"> {
  checked: boolean;
  onChange: (checked: boolean) => void;
}

export function Switch({ checked, onChange, ...rest }: SwitchProps) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      onClick={() => onChange(!checked)}
      className={joinClasses(
        "h-5 w-9 shrink-0 rounded-full p-0.5 transition-colors disabled:cursor-not-allowed",
        checked ? "bg-emerald-600" : "bg-slate-400 dark:bg-zinc-600",
      )}
      {...rest}
    >
      <span
        className={joinClasses(
          "block size-4 rounded-full bg-white shadow-sm transition-transform",
          checked && "translate-x-4",
        )}
      />
    </button>
  );
}

interface ToggleRowProps {
  checked: boolean;
  onChange: (checked: boolean) => void;
  label: string;
  description?: string;
  disabled?: boolean;
}

export function ToggleRow({ label, description, ...control }: ToggleRowProps) {
  const descriptionId = useId();
  return (
    <label
      className={joinClasses(
        "tile flex items-center justify-between gap-4",
        control.disabled ? "cursor-not-allowed opacity-60" : "cursor-pointer",
      )}
    >
      <span className="flex min-w-0 flex-col gap-0.5">
        <span className="font-medium">{label}</span>
        {description && (
          <span id={descriptionId} className="hint">
            {description}
          </span>
        )}
      </span>
      <Switch aria-label={label} aria-describedby={description && descriptionId} {...control} />
    </label>
  );
}
