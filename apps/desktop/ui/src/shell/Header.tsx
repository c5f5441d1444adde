import { AudioLines, Moon, Sun } from "lucide-react";
import { useId } from "react";
import type { DashboardSnapshot } from "@/api";
import { Button, IconButton } from "@/components";
import { useTheme } from "./theme";

interface Props {
  snapshot: DashboardSnapshot | null;
  hudVisible: boolean;
  onToggleHud: () => void;
}

export function Header({ snapshot, hudVisible, onToggleHud }: Props) {
  const theme = useTheme();
  const tipId = useId();
  const tip = theme.dark ? "Switch to Light theme" : "Switch to Dark theme";
  return (
    <header className="sticky top-0 z-20 flex h-14 items-center gap-2 border-b border-line bg-slate-50 px-6 dark:bg-zinc-950">
      <p className="flex min-w-0 flex-1 items-center gap-2 text-xs text-muted">
        <span>{snapshot ? `v${snapshot.app_version}` : "Loading…"}</span>
        <span aria-hidden>·</span>
        <span>Hotkey:</span>
        <kbd
          title={snapshot?.hotkey.shortcut}
          className="truncate rounded-md border border-b-2 border-edge bg-surface px-1.5 py-0.5 font-mono"
        >
          {snapshot?.hotkey.shortcut ?? "…"}
        </kbd>
      </p>
      <Button size="small" icon={AudioLines} variant={hudVisible ? "selected" : "secondary"} onClick={onToggleHud}>
        {hudVisible ? "Hide Floating HUD" : "Floating HUD Preview"}
      </Button>
      {/* The web view's own tooltip keeps the old title until the pointer moves, so this one is drawn here. */}
      <span className="group relative">
        <IconButton
          icon={theme.dark ? Sun : Moon}
          label="Toggle dark or light theme"
          title={undefined}
          aria-describedby={tipId}
          onClick={theme.toggle}
        />
        <span
          role="tooltip"
          id={tipId}
          className="pointer-events-none absolute top-full right-0 mt-1.5 hidden rounded-md bg-zinc-800 px-2 py-1 text-xs whitespace-nowrap text-white shadow-md group-hover:block group-has-focus-visible:block dark:bg-zinc-200 dark:text-zinc-900"
        >
          {tip}
        </span>
      </span>
    </header>
  );
}
