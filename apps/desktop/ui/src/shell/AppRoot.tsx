import { HubShell } from "./HubShell";
import { HudView } from "./HudView";

function isHudWindow(): boolean {
  const query = new URLSearchParams(location.search);
  return location.hash === "#hud" || query.get("window") === "hud" || query.get("hud") === "1";
}

export function AppRoot() {
  return isHudWindow() ? <HudView /> : <HubShell />;
}
