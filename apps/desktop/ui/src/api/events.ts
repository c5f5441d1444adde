import { useEffect, useEffectEvent } from "react";
import { hostBridge } from "./bridge";
import type * as T from "./types";

export interface CoreEvents {
  "tq://dictation-state": T.DictationStateEvent;
  "tq://dictation-meter": T.DictationMeterEvent;
  "tq://dictation-result": T.StopLiveDictationResult;
  "tq://mic-status": T.MicStatusSnapshot;
  "tq://hotkey-event": T.HotkeyEventPayload;
  "tq://privacy-policy-updated": T.PrivacyPolicyConfig;
  "tq://launch-at-login-updated": boolean;
  "tq://start-in-tray-updated": boolean;
  "tq://hud-state": T.HudState;
}

/** Runs the newest `handler` for each event while the component is mounted. The preview delivers no events. */
export function useCoreEvent<Name extends keyof CoreEvents>(name: Name, handler: (payload: CoreEvents[Name]) => void) {
  const onEvent = useEffectEvent(handler);
  useEffect(() => {
    let disposed = false;
    const subscription = hostBridge()?.listen(name, (payload) => {
      if (!disposed) onEvent(payload as CoreEvents[Name]);
    });
    return () => {
      disposed = true;
      void subscription?.then((unlisten) => unlisten());
    };
  }, [name]);
}
