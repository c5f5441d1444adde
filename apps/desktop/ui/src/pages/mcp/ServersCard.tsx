import { Plug, RefreshCw, Trash2, Unplug } from "lucide-react";
import { type ReactNode, useState } from "react";
import type { McpServerStatus } from "@/api";
import { Badge, Button, EmptyState, onFirstClick, TitledCard } from "@/components";
import { formatTimestamp } from "@/lib/format";
import { type ToolDraft, ToolPanel } from "./ToolPanel";
import type { McpHub } from "./useMcpHub";

export function ServersCard({ hub }: { hub: McpHub }) {
  // Kept here, by server id, so that what was typed outlives a lost connection.
  const [drafts, setDrafts] = useState(new Map<string, ToolDraft>());
  return (
    <TitledCard icon={Plug} title="External MCP Client Servers">
      {hub.servers.length === 0 && (
        <EmptyState icon={Unplug}>No servers configured. Add a trusted server below.</EmptyState>
      )}
      {hub.servers.map((server) => (
        <ServerTile key={server.config.id} server={server} hub={hub}>
          {server.connected && (
            <ToolPanel
              server={server}
              hub={hub}
              draft={drafts.get(server.config.id)}
              onDraftChange={(draft) => setDrafts(new Map(drafts).set(server.config.id, draft))}
            />
          )}
        </ServerTile>
      ))}
    </TitledCard>
  );
}

function ServerTile({ server, hub, children }: { server: McpServerStatus; hub: McpHub; children: ReactNode }) {
  const { id, display_name, transport } = server.config;
  return (
    <section aria-label={`MCP server ${display_name}`} className="tile flex flex-col gap-3">
      <div className="flex flex-col gap-1">
        <div className="flex flex-wrap items-center justify-between gap-2">
          <h4 className="min-w-0 font-medium">{display_name}</h4>
          <ConnectionBadge server={server} />
        </div>
        <p className="hint font-mono">{transport.kind === "stdio" ? transport.command : transport.endpoint}</p>
        {server.last_error && <p className="text-xs text-rose-700 dark:text-rose-300">{server.last_error}</p>}
        {server.last_connected_at && (
          <p className="hint">Last connected: {formatTimestamp(server.last_connected_at)}</p>
        )}
      </div>
      <div className="flex flex-wrap gap-2">
        <Button size="small" icon={RefreshCw} aria-disabled={hub.busy} onClick={() => hub.reconnect(id)}>
          Reconnect {display_name}
        </Button>
        <Button size="small" icon={Trash2} aria-disabled={hub.busy} onClick={onFirstClick(() => hub.removeServer(id))}>
          Remove {display_name}
        </Button>
      </div>
      {children}
    </section>
  );
}

function ConnectionBadge({ server }: { server: McpServerStatus }) {
  if (server.blocked_by_air_gap) return <Badge tone="amber">Blocked by Hollin Mode</Badge>;
  if (server.connected) return <Badge tone="emerald">Connected</Badge>;
  if (server.connection_state === "failed") return <Badge tone="rose">Connection failed</Badge>;
  return <Badge>{server.connection_state === "disabled" ? "Disabled" : "Not connected"}</Badge>;
}
