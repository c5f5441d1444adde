/** What the host injects into the page before any script runs. */
interface HostBridge {
  /** Rejects with the core's message as a bare string. */
  invoke(command: string, args: object): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
  hideWindow(): Promise<void>;
}

declare global {
  interface Window {
    __QUELVO__?: HostBridge;
  }
}

export function hostBridge(): HostBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__QUELVO__;
}

/** True inside the application's window, false in an ordinary browser. */
export function isNativeShell(): boolean {
  return hostBridge() !== undefined;
}

export async function hideWindow(): Promise<void> {
  await hostBridge()?.hideWindow();
}

/** In the user's own browser or mail program: the Hub's window never leaves its page. */
export async function openLink(url: string): Promise<void> {
  const bridge = hostBridge();
  if (bridge) await bridge.invoke("plugin:opener|open_url", { url });
  else window.open(url, "_blank", "noopener,noreferrer");
}
