import type { LucideIcon } from "lucide-react";
import type { ReactNode } from "react";
import { joinClasses } from "@/lib/text";

interface CardProps {
  children?: ReactNode;
  className?: string;
}

export function Card({ children, className }: CardProps) {
  return (
    <div
      className={joinClasses(
        "@container flex min-w-0 flex-col gap-4 rounded-2xl border border-line bg-white p-5 shadow-xs dark:bg-zinc-900/75",
        className,
      )}
    >
      {children}
    </div>
  );
}

interface HeaderProps {
  title: string;
  subtitle?: string;
  right?: ReactNode;
}

export function TitledCard({
  title,
  subtitle,
  right,
  icon: Icon,
  children,
  className,
}: CardProps & HeaderProps & { icon?: LucideIcon }) {
  return (
    <Card className={className}>
      <div className="-mt-1 flex flex-wrap items-start gap-x-4 gap-y-1">
        <h3 className="flex min-w-0 flex-1 basis-52 gap-2 py-1 font-semibold">
          {Icon && <Icon aria-hidden className="mt-0.5 size-4 shrink-0 text-accent" />}
          <span className="min-w-0">{title}</span>
        </h3>
        {right && <div className="flex min-h-7 max-w-full flex-wrap items-center gap-2">{right}</div>}
        {subtitle && <p className="hint w-full">{subtitle}</p>}
      </div>
      {children}
    </Card>
  );
}

export function SectionHeader({ title, subtitle, right }: HeaderProps) {
  return (
    <div className="flex flex-wrap items-center justify-between gap-x-6 gap-y-3">
      <div className="min-w-0 flex-1 basis-96">
        <h2 className="text-2xl font-semibold tracking-tight">{title}</h2>
        {subtitle && <p className="mt-1 text-muted">{subtitle}</p>}
      </div>
      {right && <div className="flex max-w-full flex-wrap items-center gap-2">{right}</div>}
    </div>
  );
}

interface StatCardProps {
  label: string;
  value: string;
  hint?: string;
  icon?: LucideIcon;
}

export function StatCard({ label, value, hint, icon: Icon }: StatCardProps) {
  return (
    <Card>
      <div className="flex flex-col gap-1">
        <div className="flex items-center justify-between gap-2">
          <span className="eyebrow">{label}</span>
          {Icon && <Icon aria-hidden className="size-4 shrink-0 text-accent" />}
        </div>
        <p className="mt-1 text-2xl font-semibold tracking-tight tabular-nums">{value}</p>
        {hint && <p className="hint">{hint}</p>}
      </div>
    </Card>
  );
}

export function EmptyState({ icon: Icon, children }: { icon: LucideIcon; children: ReactNode }) {
  return (
    <div className="flex flex-1 flex-col items-center justify-center gap-2 px-2 py-5 text-center text-muted">
      <Icon aria-hidden className="size-6 opacity-60" />
      <p className="max-w-sm">{children}</p>
    </div>
  );
}
