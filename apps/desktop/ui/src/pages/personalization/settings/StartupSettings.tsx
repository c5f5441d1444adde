import { startTransition, useOptimistic } from "react";
import { ToggleRow } from "@/components";
import { platform } from "@/lib/platform";

type Store = (enabled: boolean) => Promise<void>;

/** The shell stores both switches and reports their failures, because the sidebar and the tray change them too. */
export interface StartupProps {
  initialLaunchAtLogin: boolean;
  initialStartInTray: boolean;
  onToggleLaunchAtLogin: Store;
  onToggleStartInTray: Store;
}

/** Shows the new value at once, and the stored one again when the core has answered. */
function useSwitch(stored: boolean, store: Store) {
  const [checked, show] = useOptimistic(stored);
  const onChange = (enabled: boolean) =>
    startTransition(async () => {
      show(enabled);
      await store(enabled);
    });
  return { checked, onChange };
}

export function StartupSettings(props: StartupProps) {
  const launchAtLogin = useSwitch(props.initialLaunchAtLogin, props.onToggleLaunchAtLogin);
  const startInTray = useSwitch(props.initialStartInTray, props.onToggleStartInTray);
  const { launchSetting, launchDescription, tray } = platform();
  return (
    <div className="flex flex-col gap-2">
      <ToggleRow label={launchSetting} description={launchDescription} {...launchAtLogin} />
      <ToggleRow
        label={`Start silently in ${tray}`}
        description={`Keep the Hub window hidden whenever Quelvo launches so it runs quietly in the ${tray}.`}
        {...startInTray}
      />
    </div>
  );
}
