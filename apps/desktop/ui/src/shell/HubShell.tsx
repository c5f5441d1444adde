import { useRef, useState } from "react";
import { useCoreEvent } from "@/api";
import { Alert, Loading } from "@/components";
import { LiveDictationPanel, UNKNOWN_ENGINE } from "@/dictation/LiveDictationPanel";
import { CurrentPage } from "./CurrentPage";
import { DictationNoticeBanner } from "./DictationNoticeBanner";
import { Header } from "./Header";
import { type PageId, Sidebar } from "./Sidebar";
import { useDashboard } from "./useDashboard";
import { useHudPreview } from "./useHudPreview";

export function HubShell() {
  const [page, setPage] = useState<PageId>("overview");
  const pageArea = useRef<HTMLElement>(null);
  const hud = useHudPreview();
  const dashboard = useDashboard();
  const { snapshot, loadError, refreshDashboard } = dashboard;

  useCoreEvent("tq://dictation-state", ({ status }) => {
    if (status === "error") void refreshDashboard();
  });

  function navigate(next: PageId) {
    setPage(next);
    window.scrollTo(0, 0);
  }

  return (
    <div className="flex min-h-screen">
      <Sidebar
        page={page}
        snapshot={snapshot}
        onNavigate={navigate}
        onToggleLaunchAtLogin={dashboard.setLaunchAtLogin}
      />
      <div className="min-w-0 flex-1">
        <Header snapshot={snapshot} hudVisible={hud.visible} onToggleHud={hud.toggle} />
        <main ref={pageArea} tabIndex={-1} className="@container mx-auto flex max-w-7xl flex-col gap-4 p-6">
          <DictationNoticeBanner onDismiss={() => pageArea.current?.focus()} />
          {loadError !== null ? (
            <Alert>Failed to load Quelvo dashboard: {loadError}</Alert>
          ) : snapshot ? (
            <CurrentPage page={page} snapshot={snapshot} dashboard={dashboard} />
          ) : (
            <Loading>Initializing Quelvo Hub...</Loading>
          )}
        </main>
        <LiveDictationPanel
          visible={hud.visible}
          mode={hud.mode}
          onClose={hud.hide}
          onModeChange={hud.setMode}
          airGapped={snapshot?.privacy_policy.air_gapped_local_only ?? false}
          activeProviderLabel={snapshot?.active_stt_label ?? UNKNOWN_ENGINE}
          privacyShieldBlocked={snapshot?.last_inspection.guard_decision.status === "hard_blocked"}
          onDictationComplete={refreshDashboard}
          shortcutLabel={snapshot?.hotkey.shortcut}
        />
      </div>
    </div>
  );
}
