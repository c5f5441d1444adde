import type { PreviewBackend } from "@/preview/backend";
import { hostBridge } from "./bridge";
import type { Command, CommandArguments } from "./commands";

/** Asks the core. Only an ordinary browser loads the preview, so its samples never appear in the application. */
export async function invokeCommand<C extends Command, Result>(
  command: C,
  args: CommandArguments<C>,
  fallback: (preview: PreviewBackend) => Result,
): Promise<Result> {
  const bridge = hostBridge();
  if (bridge) return (await bridge.invoke(command, args)) as Result;
  const { previewBackend } = await import("@/preview/backend");
  return fallback(previewBackend);
}
