import { CirclePlus, Plus } from "lucide-react";
import { type ChangeEvent, useState } from "react";
import type { AddMcpServerInput, McpTransport } from "@/api";
import { Button, Disclosure, Field, Form, Select, TitledCard } from "@/components";
import { splitTrimmed } from "@/lib/text";
import { parseCommandArguments, parseStringMap } from "./parsing";
import type { McpHub } from "./useMcpHub";

const TRANSPORTS = [
  ["stdio", "Local Stdio (Argv-only)"],
  ["http", "HTTPS Streamable MCP"],
] as const;

const EMPTY_FORM = { id: "", name: "", target: "", args: "[]", secrets: "{}", allowlist: "" };

function serverInput(kind: McpTransport["kind"], form: typeof EMPTY_FORM): AddMcpServerInput {
  const id = form.id.trim();
  const target = form.target.trim();
  const transport: McpTransport =
    kind === "stdio"
      ? { kind, command: target, args: parseCommandArguments(form.args), env: parseStringMap(form.secrets) }
      : { kind, endpoint: target, headers: parseStringMap(form.secrets) };
  return {
    id,
    display_name: form.name.trim() || id,
    transport,
    read_only_allowlist: splitTrimmed(form.allowlist, ","),
  };
}

export function RegisterServerCard({ hub }: { hub: McpHub }) {
  const [kind, setKind] = useState<McpTransport["kind"]>("stdio");
  const [form, setForm] = useState(EMPTY_FORM);
  const stdio = kind === "stdio";

  const bind = (field: keyof typeof form) => ({
    value: form[field],
    spellCheck: false,
    onChange: (event: ChangeEvent<HTMLInputElement | HTMLTextAreaElement>) =>
      setForm({ ...form, [field]: event.target.value }),
  });

  function chooseTransport(chosen: McpTransport["kind"]) {
    setKind(chosen);
    setForm({ ...form, target: "", secrets: "{}" });
  }

  function readForm() {
    const input = serverInput(kind, form);
    // Whatever becomes of the command, secrets do not stay on screen.
    setForm({ ...form, secrets: "{}" });
    return input;
  }

  return (
    <TitledCard
      icon={CirclePlus}
      title="Register External MCP Server"
      subtitle="Only add servers you trust. Adding a stdio server starts that local program. Remote servers receive the arguments you submit. Reusing a server ID replaces its settings and cancels pending approvals."
    >
      <Form className="flex flex-col gap-3" onSubmit={() => hub.addServer(readForm)}>
        <div className="grid gap-3 @sm:grid-cols-2">
          <Field label="Server ID">
            <input className="field" required {...bind("id")} />
          </Field>
          <Field label="Display name">
            <input className="field" aria-label="Server display name" {...bind("name")} />
          </Field>
          <Field label="Transport">
            <Select aria-label="MCP transport" value={kind} options={TRANSPORTS} onChange={chooseTransport} />
          </Field>
          <Field label={stdio ? "Executable path" : "MCP endpoint URL"}>
            <input
              className="field"
              required
              aria-label={stdio ? "MCP executable path" : "MCP endpoint URL"}
              {...bind("target")}
            />
          </Field>
        </div>
        {stdio && (
          <Field label="Command arguments · JSON array, no shell">
            <textarea
              className="field font-mono text-xs"
              rows={2}
              aria-label="MCP command arguments"
              {...bind("args")}
            />
          </Field>
        )}
        <Disclosure summary="Authentication / environment (optional)">
          <Field
            label={`${stdio ? "Environment variables" : "HTTP headers"} · JSON object of strings. Saved values are never loaded back.`}
          >
            <textarea
              className="field font-mono text-xs"
              rows={3}
              aria-label="MCP environment or headers JSON"
              autoComplete="off"
              {...bind("secrets")}
            />
          </Field>
        </Disclosure>
        <Field label="Read-only allowlist · comma-separated tool names; leave empty to approve every tool">
          <input className="field" aria-label="Read-only tool allowlist" {...bind("allowlist")} />
        </Field>
        <Button type="submit" variant="primary" icon={Plus} className="self-end" aria-disabled={hub.busy}>
          Add / Replace Server
        </Button>
      </Form>
    </TitledCard>
  );
}
