import { cleanup, configure } from "@testing-library/react";
import { afterEach, vi } from "vitest";

// Waits end as soon as their condition holds; the limit only has to outlast a loaded machine.
configure({ asyncUtilTimeout: 15_000 });
Object.assign(globalThis, { IS_REACT_ACT_ENVIRONMENT: true });

// jsdom lays nothing out.
Element.prototype.checkVisibility = () => true;
Element.prototype.scrollIntoView = () => {};
window.scrollTo = () => {};

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  localStorage.clear();
  history.replaceState(null, "", "/");
  delete window.__QUELVO__;
});
