import { useCallback, useEffect, useRef, useState } from "react";
import { type AddMcpServerInput, api, type McpServerStatus, type McpToolResult, type PendingToolApproval } from "@/api";
import { ignoreFailure, useBusy, useFailure } from "@/lib/tasks";
import { parseToolArguments } from "./parsing";

export interface ShownResult {
  server: string;
  tool: string;
  result: McpToolResult;
}

export type McpHub = ReturnType<typeof useMcpHub>;

const TOOL_ERROR = "The tool returned an error. Read its result below.";
const APPROVAL_CONSUMED = "The tool did not complete. Its approval was consumed; it will not be retried automatically.";

export function useMcpHub(hollinMode: boolean, onApprovalsChanged: () => Promise<void>) {
  const [servers, setServers] = useState<McpServerStatus[]>([]);
  const [approvals, setApprovals] = useState<PendingToolApproval[]>([]);
  const [lastResult, setLastResult] = useState<ShownResult | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const { error, setError, attempt } = useFailure(String);
  const [busy, whileBusy] = useBusy();
  // State would miss a second click in the same turn of the event loop.
  const running = useRef(false);

  const reload = useCallback(async () => {
    const [loadedServers, loadedApprovals] = await Promise.all([api.listMcpServers(), api.listPendingMcpApprovals()]);
    setServers(loadedServers);
    setApprovals(loadedApprovals);
  }, []);

  useEffect(() => {
    let overtaken = false;
    reload().catch((failure) => overtaken || setError(String(failure)));
    return () => {
      overtaken = true;
    };
  }, [hollinMode, reload, setError]);

  /** One action at a time. After a failure the lists are reloaded, since part of the work may have been done. */
  async function runAction(work: () => Promise<void>) {
    if (running.current) return;
    running.current = true;
    setNotice(null);
    await whileBusy(async () => {
      if (!(await attempt(work))) await reload().catch(ignoreFailure);
    });
    running.current = false;
  }

  async function takeChangedServers(changed: McpServerStatus[]) {
    setServers(changed);
    setApprovals(await api.listPendingMcpApprovals());
    await onApprovalsChanged();
  }

  /** `readForm` throws when the form is not valid. */
  const addServer = (readForm: () => AddMcpServerInput) =>
    runAction(async () => {
      const input = readForm();
      const changed = await api.addMcpServer(input);
      await takeChangedServers(changed);
      const added = changed.find((server) => server.config.id === input.id);
      setNotice(
        added?.connected
          ? `Connected to ${added.config.display_name}; ${added.discovered_tools.length} tools discovered.`
          : "Server saved. Check its connection status below.",
      );
    });

  const removeServer = (id: string) =>
    runAction(async () => {
      await takeChangedServers(await api.removeMcpServer(id));
      setNotice("Server removed and its pending approvals canceled.");
    });

  const reconnect = (id: string) =>
    runAction(async () => {
      setServers(await api.reconnectMcpServer(id));
      setNotice("Connection check finished. See the server status.");
    });

  const invokeTool = (serverId: string, tool: string, argumentsText: string) =>
    runAction(async () => {
      setLastResult(null);
      const { outcome, pending } = await api.invokeMcpTool(serverId, tool, parseToolArguments(argumentsText));
      setApprovals(pending);
      if (outcome.status === "executed") {
        setLastResult(outcome);
        setNotice(outcome.result.isError === true ? TOOL_ERROR : "Tool completed. Read its result below.");
      } else {
        setNotice("Approval required. Review the exact tool and arguments in the approval queue.");
      }
      await onApprovalsChanged();
    });

  const resolveApproval = (requestId: string, approved: boolean) =>
    runAction(async () => {
      setLastResult(null);
      const { status, server, tool, result, error, remaining } = await api.resolveMcpApproval(requestId, approved);
      setApprovals(remaining);
      if (result) setLastResult({ server: server ?? "MCP", tool: tool ?? "Tool", result });
      if (status === "failed") setError(error ?? APPROVAL_CONSUMED);
      else if (status === "denied") setNotice("Request denied. The tool was not executed.");
      else setNotice(result?.isError === true ? TOOL_ERROR : "Approved tool completed. Read its result below.");
      await reload();
      await onApprovalsChanged();
    });

  const copyConfiguration = (text: string, onCopied: () => void) =>
    runAction(async () => {
      await navigator.clipboard.writeText(text);
      onCopied();
      setNotice("MCP configuration copied. Paste it into your trusted client’s MCP settings.");
    });

  return {
    servers,
    approvals,
    lastResult,
    notice,
    error,
    busy,
    addServer,
    removeServer,
    reconnect,
    invokeTool,
    resolveApproval,
    copyConfiguration,
  };
}
