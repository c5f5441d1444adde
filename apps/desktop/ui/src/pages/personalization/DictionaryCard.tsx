import { BookA, Plus, Trash2 } from "lucide-react";
import { useState } from "react";
import { Badge, Button, Checkbox, Form, IconButton, onFirstClick, TitledCard } from "@/components";
import { useBusy } from "@/lib/tasks";
import { matchesQuery, splitTrimmed } from "@/lib/text";
import type { Personalization } from "./usePersonalization";

export function DictionaryCard({ page }: { page: Personalization }) {
  const [filter, setFilter] = useState("");
  const [learnedOnly, setLearnedOnly] = useState(false);
  const shown = page.dictionary
    .filter((entry) => !learnedOnly || entry.source === "auto_learned_from_edit")
    .filter((entry) => matchesQuery(filter, [entry.term, ...entry.spoken_aliases]));
  return (
    <TitledCard
      icon={BookA}
      title={`Personal & Auto-Learned Dictionary (${page.dictionary.length} / 800+ ready)`}
      right={
        <Checkbox label="Auto-learned from post-paste edits only" checked={learnedOnly} onChange={setLearnedOnly} />
      }
    >
      <NewTermForm onSave={page.saveTerm} />
      <div className="border-t border-line pt-4">
        <input
          className="field"
          aria-label="Filter dictionary terms"
          placeholder="Filter terms..."
          value={filter}
          onChange={(event) => setFilter(event.target.value)}
        />
      </div>
      <ul className="grid max-h-96 gap-2 overflow-y-auto empty:hidden @2xl:grid-cols-2">
        {shown.map(({ id, term, source, spoken_aliases, frequency }) => (
          <li key={id} className="tile flex items-center gap-2">
            <div className="min-w-0 flex-1">
              <div className="flex flex-wrap items-center gap-x-2 gap-y-1">
                <span className="min-w-0 font-medium">{term}</span>
                <Badge tone={source === "auto_learned_from_edit" ? "emerald" : "neutral"}>{source}</Badge>
              </div>
              <p className="hint mt-1">
                Aliases: {spoken_aliases.join(", ") || "none"} · used {frequency}x
              </p>
            </div>
            <IconButton
              icon={Trash2}
              label={`Delete dictionary term ${term}`}
              busy={page.isDeleting(id)}
              onClick={onFirstClick(() => page.deleteTerm(id))}
            />
          </li>
        ))}
      </ul>
    </TitledCard>
  );
}

function NewTermForm({ onSave }: { onSave: Personalization["saveTerm"] }) {
  const [term, setTerm] = useState("");
  const [aliases, setAliases] = useState("");
  const [saving, whileSaving] = useBusy();

  async function add() {
    if (!term.trim()) return;
    const saved = await whileSaving(() =>
      onSave({
        id: crypto.randomUUID(),
        term: term.trim(),
        spoken_aliases: splitTrimmed(aliases, ","),
        case_sensitive: true,
        source: "manual",
        frequency: 1,
        created_at: new Date().toISOString(),
      }),
    );
    if (!saved) return;
    setTerm("");
    setAliases("");
  }

  return (
    <Form className="grid gap-2 @xl:grid-cols-[1fr_1.1fr_auto]" onSubmit={add}>
      <input
        className="field"
        aria-label="Canonical term"
        placeholder="Canonical term (e.g., Tarnwick)"
        value={term}
        onChange={(event) => setTerm(event.target.value)}
      />
      <input
        className="field"
        aria-label="Spoken aliases, comma-separated"
        placeholder="Spoken aliases (comma-separated)"
        value={aliases}
        onChange={(event) => setAliases(event.target.value)}
      />
      <Button type="submit" variant="primary" icon={Plus} busy={saving}>
        Add Term
      </Button>
    </Form>
  );
}
