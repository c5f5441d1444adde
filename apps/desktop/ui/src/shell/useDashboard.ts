import { useCallback, useEffect, useRef, useState } from "react";
import { api, type DashboardSnapshot, type PrivacyPolicyConfig, useCoreEvent } from "@/api";
import { useSerialQueue } from "@/lib/tasks";
import { errorMessageText } from "@/lib/text";

/** The fields to change, given the policy that the core holds when the change has its turn. */
export type PolicyChange = (policy: PrivacyPolicyConfig) => Partial<PrivacyPolicyConfig>;

export type Dashboard = ReturnType<typeof useDashboard>;

/** The snapshot that the whole Hub shares, and the changes that pages make to it. */
export function useDashboard() {
  const [snapshot, setSnapshot] = useState<DashboardSnapshot | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const latestPolicy = useRef<PrivacyPolicyConfig | null>(null);
  const policyChanges = useRef(0);
  const enqueue = useSerialQueue();

  const patch = (fields: Partial<DashboardSnapshot>) => setSnapshot((current) => current && { ...current, ...fields });

  function takeChangedPolicy(policy: PrivacyPolicyConfig) {
    latestPolicy.current = policy;
    policyChanges.current++;
    patch({ privacy_policy: policy });
  }

  const refreshDashboard = useCallback(async () => {
    const changesAtStart = policyChanges.current;
    try {
      const fresh = await api.getDashboardSnapshot();
      // A snapshot that was asked for before a policy change may still hold the policy from before it.
      if (policyChanges.current === changesAtStart) latestPolicy.current = fresh.privacy_policy;
      setSnapshot({ ...fresh, privacy_policy: latestPolicy.current ?? fresh.privacy_policy });
      setLoadError(null);
    } catch (failure) {
      setLoadError(errorMessageText(failure));
    }
  }, []);

  /** The core takes only whole policies, so changes go one at a time. Rejects when this one failed. */
  async function updatePolicy(change: PolicyChange) {
    await enqueue(async () => {
      const policy = latestPolicy.current;
      if (!policy) return;
      try {
        takeChangedPolicy(await api.updatePrivacyPolicy({ ...policy, ...change(policy) }));
      } catch (failure) {
        // It may have been stored all the same, and the next change must start from what the core holds.
        await refreshDashboard();
        throw failure;
      }
    });
    await refreshDashboard();
  }

  async function storeSwitch(field: "launch_at_login" | "start_in_tray", stored: Promise<boolean>) {
    try {
      patch({ [field]: await stored });
      setLoadError(null);
    } catch (failure) {
      setLoadError(errorMessageText(failure));
    }
  }

  useEffect(() => void refreshDashboard(), [refreshDashboard]);
  useCoreEvent("tq://privacy-policy-updated", takeChangedPolicy);
  useCoreEvent("tq://launch-at-login-updated", (launch_at_login) => patch({ launch_at_login }));
  useCoreEvent("tq://start-in-tray-updated", (start_in_tray) => patch({ start_in_tray }));

  return {
    snapshot,
    loadError,
    refreshDashboard,
    updatePolicy,
    setLaunchAtLogin: (enabled: boolean) => storeSwitch("launch_at_login", api.setLaunchAtLogin(enabled)),
    setStartInTray: (enabled: boolean) => storeSwitch("start_in_tray", api.setStartInTray(enabled)),
  };
}
