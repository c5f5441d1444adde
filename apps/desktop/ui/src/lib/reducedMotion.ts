import { useSyncExternalStore } from "react";

const mediaQuery = (): MediaQueryList | undefined => window.matchMedia?.("(prefers-reduced-motion: reduce)");

function subscribe(onChange: () => void) {
  const query = mediaQuery();
  query?.addEventListener("change", onChange);
  return () => query?.removeEventListener("change", onChange);
}

export function usePrefersReducedMotion(): boolean {
  return useSyncExternalStore(subscribe, () => mediaQuery()?.matches ?? false);
}
