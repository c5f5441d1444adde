import {
  Cpu,
  History,
  LayoutDashboard,
  Lock,
  MessageSquareText,
  Plug,
  ShieldCheck,
  SlidersVertical,
  WifiOff,
} from "lucide-react";
import type { ReactNode } from "react";
import { type DashboardSnapshot, isNativeShell } from "@/api";
import { Badge, Switch } from "@/components";
import { platform } from "@/lib/platform";
import { joinClasses } from "@/lib/text";
import { ProductMark } from "./ProductMark";

const PAGES = [
  { id: "overview", label: "Overview", Icon: LayoutDashboard },
  { id: "history", label: "History & Re-Process", Icon: History },
  { id: "notetaker", label: "Notetaker & Ask AI", Icon: MessageSquareText },
  { id: "privacy", label: "Context & Privacy", Icon: ShieldCheck },
  { id: "models", label: "Models & Providers", Icon: Cpu },
  { id: "personalization", label: "Personalization & Dev", Icon: SlidersVertical },
  { id: "mcp", label: "MCP Hub", Icon: Plug },
] as const;

export type PageId = (typeof PAGES)[number]["id"];

interface Props {
  page: PageId;
  snapshot: DashboardSnapshot | null;
  onNavigate: (page: PageId) => void;
  onToggleLaunchAtLogin: (enabled: boolean) => void;
}

export function Sidebar({ page, snapshot, onNavigate, onToggleLaunchAtLogin }: Props) {
  const approvals = snapshot?.pending_mcp_approvals_count ?? 0;
  return (
    <aside className="sticky top-0 flex h-screen w-64 shrink-0 flex-col gap-6 overflow-y-auto border-r border-line bg-surface/70 p-4">
      <div className="flex items-center gap-3 px-1 pt-1">
        <ProductMark />
        <div>
          <h1 className="text-base font-semibold tracking-tight">Quelvo</h1>
          <p className="text-xs text-muted">Hollin-Quiet Voice Hub</p>
        </div>
      </div>
      <nav aria-label="Main navigation" className="flex flex-1 flex-col gap-1">
        {PAGES.map(({ id, label, Icon }) => (
          <button
            key={id}
            type="button"
            aria-current={id === page ? "page" : undefined}
            onClick={() => onNavigate(id)}
            className={joinClasses(
              "flex items-center gap-3 rounded-xl px-3 py-2.5 text-left font-medium transition-colors",
              id === page
                ? "bg-slate-900 text-white dark:bg-zinc-100 dark:text-zinc-900"
                : "text-muted hover:bg-slate-500/10 hover:text-inherit",
            )}
          >
            <Icon aria-hidden className="size-4 shrink-0" />
            <span className="flex-1">{label}</span>
            {id === "mcp" && approvals > 0 && (
              <span className="rounded-full bg-amber-400 px-2 py-0.5 text-xs font-semibold text-amber-950">
                {approvals}
              </span>
            )}
          </button>
        ))}
      </nav>
      <div className="tile flex flex-col gap-2.5 text-xs">
        <StatusRow label="Runtime">
          {isNativeShell() ? <Badge tone="emerald">WebKit Native</Badge> : <Badge tone="sky">Browser Preview</Badge>}
        </StatusRow>
        {snapshot && (
          <>
            <StatusRow label="Boundary">
              <span className="flex items-center gap-1.5 font-medium text-accent [&>svg]:size-3.5">
                {snapshot.privacy_policy.air_gapped_local_only ? (
                  <>
                    <WifiOff aria-hidden /> Hollin Mode
                  </>
                ) : (
                  <>
                    <Lock aria-hidden /> Zero-Shot Guard
                  </>
                )}
              </span>
            </StatusRow>
            <StatusRow label={platform().launchSwitch}>
              <Switch
                aria-label={platform().launchSwitch}
                checked={snapshot.launch_at_login}
                onChange={onToggleLaunchAtLogin}
              />
            </StatusRow>
          </>
        )}
      </div>
    </aside>
  );
}

function StatusRow({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex min-h-5 items-center justify-between gap-2">
      <span className="text-muted">{label}</span>
      {children}
    </div>
  );
}
