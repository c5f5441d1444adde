import { Check, Copy, Server } from "lucide-react";
import { useEffect, useState } from "react";
import { api } from "@/api";
import { Alert, Button, CodeBox, TitledCard } from "@/components";
import type { McpHub } from "./useMcpHub";

export function ClientConfigCard({ hub, hollinMode }: { hub: McpHub; hollinMode: boolean }) {
  const [{ text, error }, setConfiguration] = useState<{ text?: string; error?: string }>({});
  const [copied, setCopied] = useState(false);

  useEffect(() => {
    let overtaken = false;
    api.getLocalMcpConfig().then(
      (loaded) => overtaken || setConfiguration({ text: loaded }),
      (failure) => overtaken || setConfiguration({ error: String(failure) }),
    );
    return () => {
      overtaken = true;
    };
  }, [hollinMode]);

  return (
    <TitledCard
      icon={Server}
      title="Quelvo Stdio MCP Server"
      subtitle="Let a trusted MCP client access your saved Quelvo resources. The bundled helper uses read-only mode by default. Sharing this configuration gives that client access to supported saved data; retention and secret scrubbing still apply."
    >
      <Alert kind="warning">{error}</Alert>
      {text && (
        <>
          <CodeBox label="Local Quelvo MCP configuration">{text}</CodeBox>
          <p className="text-xs text-slate-500 dark:text-zinc-400">
            To let the client add dictionary terms, change <code>--read-only</code> to <code>--allow-writes</code> in
            the configuration that you give it.
          </p>
          <Button
            icon={copied ? Check : Copy}
            className="self-end"
            aria-disabled={hub.busy}
            onClick={() => hub.copyConfiguration(text, () => setCopied(true))}
          >
            {copied ? "Copied MCP Config JSON" : "Copy MCP Host Config Snippet"}
          </Button>
        </>
      )}
    </TitledCard>
  );
}
