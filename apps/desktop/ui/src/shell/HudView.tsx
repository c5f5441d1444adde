import { useEffect, useLayoutEffect, useState } from "react";
import { api, type DashboardSnapshot, type DictationMode, hideWindow, type HudState, useCoreEvent } from "@/api";
import { LiveDictationPanel, UNKNOWN_ENGINE } from "@/dictation/LiveDictationPanel";
import { ignoreFailure } from "@/lib/tasks";
import { applyTheme, storedThemeIsDark } from "./theme";

function useTransparentPage() {
  useLayoutEffect(() => {
    applyTheme(storedThemeIsDark());
    const root = document.documentElement.style;
    const body = document.body.style;
    const before = [root.background, body.background] as const;
    root.background = body.background = "transparent";
    document.body.classList.remove("bg-slate-50", "dark:bg-zinc-950");
    return () => {
      [root.background, body.background] = before;
    };
  }, []);
}

/** The dictation panel as a page of its own. What the core pushes wins over what the dashboard says. */
export function HudView() {
  const [snapshot, setSnapshot] = useState<DashboardSnapshot | null>(null);
  const [hudState, setHudState] = useState<HudState | null>(null);
  const [mode, setMode] = useState<DictationMode | null>(null);
  const [providerLabel, setProviderLabel] = useState<string | null>(null);
  const [visible, setVisible] = useState(true);
  const airGapped = snapshot?.privacy_policy.air_gapped_local_only ?? false;

  useTransparentPage();
  useEffect(() => void api.getDashboardSnapshot().then(setSnapshot, ignoreFailure), [hudState]);
  useCoreEvent("tq://hud-state", (state) => {
    setHudState(state);
    setMode(state.mode);
    setVisible(state.visible);
    if (state.active_provider_label) setProviderLabel(state.active_provider_label);
  });

  function close() {
    setVisible(false);
    hideWindow().catch(ignoreFailure);
  }

  return (
    <div className="grid min-h-screen place-items-center p-2">
      <div className="w-full max-w-[390px]">
        <LiveDictationPanel
          standalone
          visible={visible}
          onClose={close}
          mode={mode ?? snapshot?.hotkey.mode ?? "dictate"}
          onModeChange={setMode}
          airGapped={airGapped}
          activeProviderLabel={providerLabel ?? snapshot?.active_stt_label ?? UNKNOWN_ENGINE}
          privacyShieldBlocked={!airGapped && (hudState?.privacy_shield_active ?? false)}
          externalState={hudState}
          shortcutLabel={snapshot?.hotkey.shortcut}
        />
      </div>
    </div>
  );
}
