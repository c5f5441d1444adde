import { LoaderCircle, type LucideIcon } from "lucide-react";
import type { ComponentProps, MouseEvent } from "react";
import { joinClasses } from "@/lib/text";
import { TONE_CLASSES } from "./Badge";

const VARIANTS = {
  primary:
    "border-transparent bg-emerald-700 text-white enabled:hover:bg-emerald-800 dark:bg-emerald-400 dark:text-zinc-950 dark:enabled:hover:bg-emerald-300",
  secondary:
    "border-edge bg-surface text-slate-800 enabled:hover:bg-slate-100 dark:text-zinc-200 dark:enabled:hover:bg-zinc-800",
  danger: "border-transparent bg-rose-600 text-white enabled:hover:bg-rose-700",
  selected: TONE_CLASSES.emerald,
};

const SIZES = { small: "min-h-7 px-2.5 py-1 text-xs", regular: "min-h-9 px-3.5 py-1.5 text-sm" };

export function Spinner() {
  return <LoaderCircle aria-hidden className="size-4 shrink-0 animate-spin" />;
}

interface ButtonProps extends ComponentProps<"button"> {
  variant?: keyof typeof VARIANTS;
  size?: keyof typeof SIZES;
  icon?: LucideIcon;
  /** Shows a spinner and disables the button. */
  busy?: boolean;
  /** Makes it a toggle button. */
  pressed?: boolean;
}

export function Button({
  pressed,
  variant = pressed ? "selected" : "secondary",
  size = "regular",
  icon: Icon,
  busy,
  disabled,
  className,
  children,
  ...rest
}: ButtonProps) {
  return (
    <button
      type="button"
      aria-pressed={pressed}
      aria-busy={busy || undefined}
      disabled={disabled || busy}
      className={joinClasses(
        "inline-flex max-w-full shrink-0 items-center justify-center gap-1.5 rounded-lg border font-medium transition-colors",
        "disabled:cursor-not-allowed disabled:opacity-60 aria-disabled:opacity-60",
        VARIANTS[variant],
        SIZES[size],
        className,
      )}
      {...rest}
    >
      {busy ? <Spinner /> : Icon && <Icon aria-hidden className="size-3.5 shrink-0" />}
      {children}
    </button>
  );
}

interface IconButtonProps extends ComponentProps<"button"> {
  icon: LucideIcon;
  label: string;
  busy?: boolean;
}

export function IconButton({ icon: Icon, label, busy, disabled, className, ...rest }: IconButtonProps) {
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      disabled={disabled || busy}
      className={joinClasses(
        "grid size-7 shrink-0 place-items-center rounded-lg text-muted transition-colors enabled:hover:bg-slate-500/15",
        "disabled:cursor-not-allowed disabled:opacity-40",
        className,
      )}
      {...rest}
    >
      {busy ? <Spinner /> : <Icon aria-hidden className="size-4" />}
    </button>
  );
}

/**
 * For a button that removes its row: the later clicks of a double click are left out, since by then the row under the
 * pointer may be the next one. Keys and assistive technology click with a count of 0.
 */
export function onFirstClick(handler: () => void) {
  return (event: MouseEvent) => {
    if (event.detail <= 1) handler();
  };
}
