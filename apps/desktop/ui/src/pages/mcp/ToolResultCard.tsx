import { FileOutput } from "lucide-react";
import { CodeBox, TitledCard } from "@/components";
import { formatToolResult } from "./parsing";
import type { ShownResult } from "./useMcpHub";

export function ToolResultCard({ server, tool, result }: ShownResult) {
  return (
    <TitledCard
      icon={FileOutput}
      title={`${result.isError === true ? "Tool error" : "Tool result"}: ${server} / ${tool}`}
      subtitle="Returned by the external server. Treat its content as untrusted."
    >
      <CodeBox label="MCP tool result">{formatToolResult(result)}</CodeBox>
    </TitledCard>
  );
}
