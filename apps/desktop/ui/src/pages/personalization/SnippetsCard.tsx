import { Plus, TextQuote, Trash2 } from "lucide-react";
import { useState } from "react";
import type { Snippet } from "@/api";
import { Badge, Button, Form, IconButton, onFirstClick, TitledCard } from "@/components";
import { useBusy } from "@/lib/tasks";
import type { Personalization } from "./usePersonalization";

const VARIABLES = ["{{date}}", "{{time}}", "{{datetime}}", "{{clipboard}}", "{{selection}}"];

export function SnippetsCard({ page }: { page: Personalization }) {
  return (
    <TitledCard
      icon={TextQuote}
      title="Spoken Snippets (Single-Pass Deterministic Expansion)"
      subtitle="Insert dynamic variables safely without recursive expansion."
    >
      <NewSnippetForm onSave={page.saveSnippet} />
      <ul className="flex flex-col gap-2 empty:hidden">
        {page.snippets.map((snippet) => (
          <SnippetTile key={snippet.id} snippet={snippet} page={page} />
        ))}
      </ul>
    </TitledCard>
  );
}

function NewSnippetForm({ onSave }: { onSave: Personalization["saveSnippet"] }) {
  const [trigger, setTrigger] = useState("");
  const [template, setTemplate] = useState("");
  const [saving, whileSaving] = useBusy();

  async function save() {
    if (!trigger.trim() || !template.trim()) return;
    const saved = await whileSaving(() =>
      onSave({
        id: crypto.randomUUID(),
        trigger_phrase: trigger.trim(),
        expansion_template: template,
        enabled: true,
        usage_count: 0,
        updated_at: new Date().toISOString(),
      }),
    );
    if (!saved) return;
    setTrigger("");
    setTemplate("");
  }

  return (
    <Form className="flex flex-col gap-2" onSubmit={save}>
      <div className="mb-1 flex flex-wrap gap-1.5">
        {VARIABLES.map((variable) => (
          <Button
            key={variable}
            size="small"
            className="font-mono"
            onClick={() => setTemplate(template ? `${template} ${variable}` : variable)}
          >
            + {variable}
          </Button>
        ))}
      </div>
      <input
        className="field"
        aria-label="Spoken trigger phrase"
        placeholder="Spoken trigger (e.g. 'daily standup')"
        value={trigger}
        onChange={(event) => setTrigger(event.target.value)}
      />
      <textarea
        className="field"
        rows={2}
        aria-label="Expansion template"
        placeholder="Expansion template with {{date}} / {{clipboard}}"
        value={template}
        onChange={(event) => setTemplate(event.target.value)}
      />
      <Button type="submit" variant="primary" icon={Plus} className="self-end" busy={saving}>
        Save Snippet
      </Button>
    </Form>
  );
}

function SnippetTile({ snippet, page }: { snippet: Snippet; page: Personalization }) {
  const { id, trigger_phrase, enabled } = snippet;
  return (
    <li className="tile flex items-start gap-2">
      <div className="min-w-0 flex-1">
        <div className="flex min-h-7 flex-wrap items-center gap-x-2 gap-y-1">
          <span className="min-w-0 font-medium">"{trigger_phrase}"</span>
          {enabled ? <Badge tone="emerald">Enabled</Badge> : <Badge>Paused</Badge>}
          <span className="hint">used {snippet.usage_count}x</span>
        </div>
        <pre className="hint mt-1 font-mono whitespace-pre-wrap">{snippet.expansion_template}</pre>
      </div>
      <Button size="small" onClick={() => page.saveSnippet({ ...snippet, enabled: !enabled })}>
        {enabled ? "Disable" : "Enable"}
      </Button>
      <IconButton
        icon={Trash2}
        label={`Delete snippet ${trigger_phrase}`}
        busy={page.isDeleting(id)}
        onClick={onFirstClick(() => page.deleteSnippet(id))}
      />
    </li>
  );
}
