import { screen } from "@testing-library/react";
import { expect, test } from "vitest";
import { formatToolResult, parseCommandArguments, parseStringMap, parseToolArguments } from "@/pages/mcp/parsing";
import { previewBackend } from "@/preview/backend";
import { failing, held, installCore } from "./support/core";
import { click, expectAlerts, field, fill, openHub, pageText } from "./support/hub";

const SECRETS = "MCP environment or headers JSON";
const text = (value: string) => ({ type: "text", text: value });

test.each([
  [true, "The tool returned an error. Read its result below.", "Tool error: files / write"],
  [false, "Approved tool completed. Read its result below.", "Tool result: files / write"],
])("an approved call with isError %s says so, and its result stays text", async (isError, notice, title) => {
  const result = { isError, content: [text("<img src=x>")] };
  installCore({
    resolve_mcp_approval: () => ({ status: "executed", server: "files", tool: "write", result, remaining: [] }),
  });
  await openHub("MCP Hub", "Approve & Execute");
  expect(pageText()).toContain(notice);
  expect(pageText()).toContain(title);
  expect(screen.getByRole("region", { name: "MCP tool result" }).textContent).toBe("<img src=x>");
});

test("one action runs at a time, and the sidebar's count follows the queue", async () => {
  const decisions = held();
  const core = installCore({ resolve_mcp_approval: decisions });
  await openHub("MCP Hub", "Deny", "Approve & Execute");
  expect(core.sent("resolve_mcp_approval").map((args) => args.approved)).toEqual([false]);
  expect(pageText()).toContain("Working…");

  await decisions.answer(0, previewBackend.resolveMcpApproval(core.sent("resolve_mcp_approval")[0].request_id, false));
  expect(pageText()).toContain("Request denied. The tool was not executed.");
  expect(screen.getByRole("button", { current: "page" }).textContent).toBe("MCP Hub1");
});

test("a tool is called with its parsed arguments, and not at all with bad ones", async () => {
  const core = installCore({
    list_mcp_servers: () => [{ ...previewBackend.listMcpServers()[0], connected: true }],
    invoke_mcp_tool: () => ({ outcome: { status: "approval_required" }, pending: [] }),
  });
  const box = "Arguments for tool create_issue on GitHub MCP (Local Stdio)";
  await openHub("MCP Hub");
  await fill("Tool on GitHub MCP (Local Stdio)", "create_issue");
  await fill(box, "[1]");
  await click("Request Tool Approval");
  expectAlerts("Error: Tool arguments must be a JSON object.");
  await fill(box, '{"title":"Hi"}');
  await click("Request Tool Approval");
  expect(core.sent("invoke_mcp_tool")).toEqual([
    { server_id: "github-mcp", tool_name: "create_issue", arguments: { title: "Hi" } },
  ]);
});

test("secrets leave the form once it is valid, even when the command fails", async () => {
  const core = installCore({ add_mcp_server: failing("not allowed") });
  await openHub("MCP Hub");
  await fill("Server ID", " notes ");
  await fill("MCP executable path", "/bin/notes");
  await fill(SECRETS, '{"TOKEN":"secret"}');
  await fill("MCP command arguments", "--flag");
  await click("Add / Replace Server");
  expect(field(SECRETS).value).toContain("secret");

  await fill("MCP command arguments", "");
  await click("Add / Replace Server");
  expectAlerts("not allowed");
  expect(field(SECRETS).value).toBe("{}");
  const transport = { kind: "stdio", command: "/bin/notes", args: [], env: { TOKEN: "secret" } };
  expect(core.sent("add_mcp_server")).toEqual([
    { input: { id: "notes", display_name: "notes", transport, read_only_allowlist: [] } },
  ]);
});

test.each([
  [parseToolArguments, "{", "Enter valid JSON arguments"],
  [parseToolArguments, "null", "must be a JSON object"],
  [parseStringMap, '{"A":1}', "with string values"],
  [parseCommandArguments, '["a",1]', "array of strings"],
])("malformed input is refused (%#)", (parse, input, message) => {
  expect(() => parse(input)).toThrow(message);
});

test.each([
  [{ content: [text("a"), text("b")] }, "a\n\nb"],
  [{ content: [null], structuredContent: null }, "null\n\nStructured result:\nnull"],
  [{ content: "not a list" }, "The tool returned no content."],
  [{ content: [text("x".repeat(120_001))] }, `${"x".repeat(120_000)}\n[Display shortened at 120,000 characters.]`],
])("a tool's result becomes text (%#)", (result, shown) => {
  expect(formatToolResult(result)).toBe(shown);
});
