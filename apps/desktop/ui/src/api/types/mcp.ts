export type JsonObject = Record<string, unknown>;

export type McpTransport =
  | { kind: "stdio"; command: string; args: string[]; env: Record<string, string> }
  | { kind: "http"; endpoint: string; headers: Record<string, string> };

export type ToolPolicy = "read_only" | "side_effecting";

export interface AddMcpServerInput {
  id: string;
  display_name: string;
  transport: McpTransport;
  read_only_allowlist: string[];
}

export interface McpServerConfig extends AddMcpServerInput {
  enabled: boolean;
  tool_policies: Record<string, ToolPolicy>;
}

export interface DiscoveredToolSummary {
  name: string;
  title: string | null;
  description: string | null;
  policy: ToolPolicy;
  auto_allowed: boolean;
  input_schema: unknown;
}

export interface McpServerStatus {
  config: McpServerConfig;
  connected: boolean;
  discovered_tools: DiscoveredToolSummary[];
  blocked_by_air_gap: boolean;
  connection_state: "not_connected" | "connected" | "failed" | "blocked_by_hollin_mode" | "disabled";
  last_error: string | null;
  last_connected_at: string | null;
}

export interface PendingToolApproval {
  request_id: string;
  server: string;
  tool: string;
  arguments: JsonObject;
  args_preview: string;
  policy: ToolPolicy;
  created_at: string;
  server_generation: number;
}

/** Written by an outside server: nothing in it can be relied on. */
export interface McpToolResult {
  content?: unknown;
  structuredContent?: unknown;
  isError?: unknown;
}

export interface InvokeMcpToolResult {
  outcome:
    { status: "executed"; server: string; tool: string; result: McpToolResult } | { status: "approval_required" };
  pending: PendingToolApproval[];
}

export interface ResolveMcpApprovalResult {
  status: "approved" | "denied" | "executed" | "failed";
  server: string | null;
  tool: string | null;
  result: McpToolResult | null;
  error: string | null;
  remaining: PendingToolApproval[];
}
