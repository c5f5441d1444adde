import type { AddMcpServerInput, JsonObject, McpServerConfig, McpServerStatus, PendingToolApproval } from "@/api";
import { previewId } from "../simulations/digest";

export function serverConfig(input: AddMcpServerInput, sideEffecting: string[] = []): McpServerConfig {
  const tool_policies: McpServerConfig["tool_policies"] = Object.fromEntries([
    ...input.read_only_allowlist.map((tool) => [tool, "read_only"]),
    ...sideEffecting.map((tool) => [tool, "side_effecting"]),
  ]);
  return { ...input, enabled: true, tool_policies };
}

/** The preview connects to nothing. */
export function disconnectedServer(config: McpServerConfig, blocked: boolean): McpServerStatus {
  return {
    config,
    connected: false,
    discovered_tools: [],
    blocked_by_air_gap: blocked,
    connection_state: blocked ? "blocked_by_hollin_mode" : "not_connected",
    last_error: "Preview only. Connect using the installed app.",
    last_connected_at: null,
  };
}

function server(input: AddMcpServerInput, sideEffecting: string[]): McpServerStatus {
  const config = serverConfig(input, sideEffecting);
  const discovered_tools = Object.entries(config.tool_policies).map(([name, policy]) => ({
    name,
    title: null,
    description: null,
    policy,
    auto_allowed: policy === "read_only",
    input_schema: { type: "object" },
  }));
  return { ...disconnectedServer(config, false), discovered_tools: discovered_tools.slice(0, 3) };
}

function approval(
  seed: string,
  server: string,
  tool: string,
  args: JsonObject,
  created_at: string,
): PendingToolApproval {
  return {
    request_id: previewId(seed),
    server,
    tool,
    arguments: args,
    args_preview: JSON.stringify(args),
    policy: "side_effecting",
    created_at,
    server_generation: 0,
  };
}

export function sampleMcp() {
  const github: AddMcpServerInput = {
    id: "github-mcp",
    display_name: "GitHub MCP (Local Stdio)",
    transport: { kind: "stdio", command: "npx", args: ["-y", "@modelcontextprotocol/server-github"], env: {} },
    read_only_allowlist: ["list_issues", "get_pull_request"],
  };
  const linear: AddMcpServerInput = {
    id: "linear-remote",
    display_name: "Linear MCP (HTTPS)",
    transport: { kind: "http", endpoint: "https://mcp.linear.app/sse", headers: {} },
    read_only_allowlist: ["search_issues"],
  };
  const newIssue = { repo: "example/tarnwick", title: "Add a test for the context guard" };
  const review = { issue: "ENG-142", state: "In Review" };
  return {
    mcp_servers: [server(github, ["create_issue", "merge_pull_request"]), server(linear, ["update_issue_state"])],
    pending_mcp_approvals: [
      approval("mcp-req-1", github.id, "create_issue", newIssue, "2026-12-01T22:22:18Z"),
      approval("mcp-req-2", linear.id, "update_issue_state", review, "2026-12-01T22:29:04Z"),
    ],
  };
}
