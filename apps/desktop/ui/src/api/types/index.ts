// The core's records as they cross the bridge. Times are RFC 3339 text.
export type * from "./dictation";
export type * from "./mcp";
export type * from "./models";
export type * from "./notetaker";
export type * from "./personalization";
export type * from "./privacy";
export type * from "./settings";
