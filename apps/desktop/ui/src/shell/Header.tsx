import { AudioLines, Moon, Sun } from "lucide-react";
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
      <IconButton
        icon={theme.dark ? Sun : Moon}
        label="Toggle dark or light theme"
        title={theme.dark ? "Switch to Light theme" : "Switch to Dark theme"}
        onClick={theme.toggle}
      />
    </header>
  );
}
