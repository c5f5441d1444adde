export { hideWindow, isNativeShell, openLink } from "./bridge";
export { useCoreEvent } from "./events";
export type * from "./types";
export { api } from "./wrappers";
