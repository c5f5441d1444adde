import { FileOutput } from "lucide-react";
import { CodeBox, TitledCard } from "@/components";
import { formatToolResult } from "./parsing";
import type { ShownResult } from "./useMcpHub";

/** The button that asked for the result may be a screen away. */
function reveal(card: HTMLElement | null) {
  card?.scrollIntoView({ block: "center" });
}

export function ToolResultCard({ server, tool, result }: ShownResult) {
  return (
    <div ref={reveal}>
      <TitledCard
        icon={FileOutput}
        title={`${result.isError === true ? "Tool error" : "Tool result"}: ${server} / ${tool}`}
        subtitle="Returned by the external server. Treat its content as untrusted."
      >
        <CodeBox label="MCP tool result">{formatToolResult(result)}</CodeBox>
      </TitledCard>
    </div>
  );
}
