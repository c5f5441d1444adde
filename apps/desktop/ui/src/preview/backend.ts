import { dictationCommands } from "./commands/dictation";
import { mcpCommands } from "./commands/mcp";
import { modelCommands } from "./commands/models";
import { notetakerCommands } from "./commands/notetaker";
import { personalizationCommands } from "./commands/personalization";
import { providerCommands } from "./commands/providers";
import { settingsCommands } from "./commands/settings";

/** Stands in for the core in an ordinary browser. It records nothing, starts nothing and reaches no network. */
export const previewBackend = {
  ...dictationCommands,
  ...modelCommands,
  ...providerCommands,
  ...personalizationCommands,
  ...notetakerCommands,
  ...mcpCommands,
  ...settingsCommands,
};

export type PreviewBackend = typeof previewBackend;
