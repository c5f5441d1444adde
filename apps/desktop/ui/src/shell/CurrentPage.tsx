import type { DashboardSnapshot } from "@/api";
import { HistoryPage } from "@/pages/history/HistoryPage";
import { McpHubPage } from "@/pages/mcp/McpHubPage";
import { ModelsProvidersPage } from "@/pages/models/ModelsProvidersPage";
import { NotetakerPage } from "@/pages/notetaker/NotetakerPage";
import { OverviewPage } from "@/pages/overview/OverviewPage";
import { PersonalizationPage } from "@/pages/personalization/PersonalizationPage";
import { ContextPrivacyPage } from "@/pages/privacy/ContextPrivacyPage";
import type { PageId } from "./Sidebar";
import type { Dashboard } from "./useDashboard";

interface Props {
  page: PageId;
  snapshot: DashboardSnapshot;
  dashboard: Dashboard;
}

export function CurrentPage({ page, snapshot, dashboard }: Props) {
  const { refreshDashboard, updatePolicy } = dashboard;
  const policy = snapshot.privacy_policy;
  switch (page) {
    case "overview":
      return (
        <OverviewPage
          snapshot={snapshot}
          onRefresh={refreshDashboard}
          onToggleAirGap={(on) => updatePolicy(() => ({ air_gapped_local_only: on }))}
        />
      );
    case "history":
      return (
        <HistoryPage
          privacyPolicy={policy}
          onUpdateRetention={(retention_policy) => updatePolicy(() => ({ retention_policy }))}
        />
      );
    case "notetaker":
      return <NotetakerPage />;
    case "privacy":
      return <ContextPrivacyPage privacyPolicy={policy} onUpdatePolicy={updatePolicy} />;
    case "models":
      return (
        <ModelsProvidersPage
          privacyPolicy={policy}
          speechEngine={snapshot.active_stt_label}
          onProvidersChanged={refreshDashboard}
        />
      );
    case "personalization":
      return (
        <PersonalizationPage
          initialWorkspace={snapshot.workspace_index}
          initialAudio={snapshot.audio_capture}
          initialHotkey={snapshot.hotkey}
          initialLaunchAtLogin={snapshot.launch_at_login}
          initialStartInTray={snapshot.start_in_tray}
          onToggleLaunchAtLogin={dashboard.setLaunchAtLogin}
          onToggleStartInTray={dashboard.setStartInTray}
          onRefreshDashboard={refreshDashboard}
        />
      );
    case "mcp":
      return <McpHubPage privacyPolicy={policy} onApprovalsChanged={refreshDashboard} />;
  }
}
