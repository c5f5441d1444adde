import { CircleAlert, CircleCheck, Info, LoaderCircle, TriangleAlert } from "lucide-react";
import type { ReactNode } from "react";
import { joinClasses } from "@/lib/text";
import { TONE_CLASSES } from "./Badge";
import { Spinner } from "./Button";

const KINDS = {
  error: { tone: TONE_CLASSES.rose, Icon: CircleAlert },
  warning: { tone: TONE_CLASSES.amber, Icon: TriangleAlert },
  success: { tone: TONE_CLASSES.emerald, Icon: CircleCheck },
  info: { tone: TONE_CLASSES.sky, Icon: Info },
  busy: { tone: TONE_CLASSES.neutral, Icon: LoaderCircle },
};

interface Props {
  children: ReactNode;
  kind?: keyof typeof KINDS;
  role?: "alert" | "status";
  action?: ReactNode;
}

/** A message box; nothing when there is no message. Errors interrupt a screen reader, other kinds wait their turn. */
export function Alert({ children, kind = "error", role = kind === "error" ? "alert" : "status", action }: Props) {
  if (!children) return null;
  const { tone, Icon } = KINDS[kind];
  return (
    // The dark tones are translucent, and a sticky alert floats over other text.
    <div className="rounded-xl bg-surface">
      <div role={role} className={joinClasses("flex items-center gap-2.5 rounded-xl border px-3 py-2.5", tone)}>
        <Icon aria-hidden className={joinClasses("size-4 shrink-0", kind === "busy" && "animate-spin")} />
        <div className="min-w-0 flex-1 wrap-anywhere">{children}</div>
        {action}
      </div>
    </div>
  );
}

/** Keeps a page's alerts in view, wherever on the page the action was. */
export function StickyAlert({ children }: { children: ReactNode }) {
  return <div className="sticky top-16 z-10 flex flex-col gap-2 *:shadow-md empty:hidden">{children}</div>;
}

export function Loading({ children }: { children: string }) {
  return (
    <p role="status" className="flex items-center justify-center gap-2 py-8 text-muted">
      <Spinner />
      {children}
    </p>
  );
}
