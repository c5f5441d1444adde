import { Play } from "lucide-react";
import type { McpServerStatus } from "@/api";
import { Badge, Button, CodeBox, Disclosure, Field, Select } from "@/components";
import { prettyJson } from "@/lib/text";
import type { McpHub } from "./useMcpHub";

export interface ToolDraft {
  tool: string;
  argumentsText: string;
}

interface Props {
  server: McpServerStatus;
  hub: McpHub;
  draft?: ToolDraft;
  onDraftChange: (draft: ToolDraft) => void;
}

export function ToolPanel({ server: { config, discovered_tools: tools }, hub, draft, onDraftChange }: Props) {
  const tool = tools.find(({ name }) => name === draft?.tool) ?? tools[0];
  if (!tool) return <p className="hint">This server exposes no tools.</p>;
  // Arguments written for a tool that has gone are not handed to another.
  const argumentsText = draft?.tool === tool.name ? draft.argumentsText : "{}";
  return (
    <div className="flex flex-col gap-3 border-t border-line pt-3">
      <Select
        aria-label={`Tool on ${config.display_name}`}
        value={tool.name}
        options={tools.map(({ name, title }) => [name, `${title || name} (${name})`])}
        onChange={(name) => onDraftChange({ tool: name, argumentsText: "{}" })}
      />
      <p className="hint whitespace-pre-wrap">{tool.description || "No description supplied."}</p>
      <div>
        {tool.auto_allowed ? (
          <Badge tone="emerald">Explicitly allowlisted read-only tool</Badge>
        ) : (
          <Badge tone="amber">Approval required</Badge>
        )}
      </div>
      <Disclosure summary={`Argument schema for ${tool.name}`}>
        <CodeBox label={`Schema of ${tool.name}`}>{prettyJson(tool.input_schema)}</CodeBox>
      </Disclosure>
      <Field label="Arguments · JSON object">
        <textarea
          className="field font-mono text-xs"
          rows={4}
          spellCheck={false}
          aria-label={`Arguments for tool ${tool.name} on ${config.display_name}`}
          value={argumentsText}
          onChange={(event) => onDraftChange({ tool: tool.name, argumentsText: event.target.value })}
        />
      </Field>
      <Button
        variant="primary"
        icon={Play}
        className="self-end"
        aria-disabled={hub.busy}
        onClick={() => hub.invokeTool(config.id, tool.name, argumentsText)}
      >
        {tool.auto_allowed ? "Run Tool" : "Request Tool Approval"}
      </Button>
    </div>
  );
}
