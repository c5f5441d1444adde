import type { AddMcpServerInput, ResolveMcpApprovalResult } from "@/api";
import { disconnectedServer, serverConfig } from "../samples/mcp";
import { appendPreviewAudit } from "../simulations/audit";
import { changeState, loadPreviewState, type PreviewState } from "../state";

function removeServer(state: PreviewState, id: string) {
  state.mcp_servers = state.mcp_servers.filter((server) => server.config.id !== id);
  state.pending_mcp_approvals = state.pending_mcp_approvals.filter((approval) => approval.server !== id);
  return state.mcp_servers;
}

function addServer(state: PreviewState, input: AddMcpServerInput) {
  const blocked = input.transport.kind === "http" && state.privacy_policy.air_gapped_local_only;
  removeServer(state, input.id);
  state.mcp_servers.push(disconnectedServer(serverConfig(input), blocked));
  return state.mcp_servers;
}

function resolve(state: PreviewState, requestId: string, approved: boolean): ResolveMcpApprovalResult {
  const request = state.pending_mcp_approvals.find((approval) => approval.request_id === requestId);
  state.pending_mcp_approvals = state.pending_mcp_approvals.filter((approval) => approval !== request);
  if (request) {
    const action = approved ? "mcp_tool_confirmed" : "mcp_tool_denied";
    appendPreviewAudit(state, action, request.server, `tool=${request.tool} request_id=${requestId}`);
  }
  return {
    status: approved ? "failed" : "denied",
    server: request?.server ?? null,
    tool: request?.tool ?? null,
    result: null,
    error: approved ? "Preview only. No tool was executed." : null,
    remaining: state.pending_mcp_approvals,
  };
}

export const mcpCommands = {
  listMcpServers: () => loadPreviewState().mcp_servers,
  listPendingMcpApprovals: () => loadPreviewState().pending_mcp_approvals,
  addMcpServer: (input: AddMcpServerInput) => changeState((state) => addServer(state, input)),
  removeMcpServer: (id: string) => changeState((state) => removeServer(state, id)),
  resolveMcpApproval: (requestId: string, approved: boolean) =>
    changeState((state) => resolve(state, requestId, approved)),

  reconnectMcpServer(): never {
    throw new Error("MCP connections require the installed Quelvo app.");
  },

  invokeMcpTool(): never {
    throw new Error("MCP tool calls require the installed Quelvo app.");
  },

  getLocalMcpConfig(): never {
    throw new Error("Open the installed Quelvo app to copy its verified MCP helper configuration.");
  },
};
