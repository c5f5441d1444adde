import { Download, Upload, Users } from "lucide-react";
import { useState } from "react";
import { api } from "@/api";
import { Alert, Button, TitledCard } from "@/components";
import { useBusy } from "@/lib/tasks";
import { errorMessageText, prettyJson } from "@/lib/text";
import type { Personalization } from "./usePersonalization";

export function TeamBundleCard({ page }: { page: Personalization }) {
  const [text, setText] = useState("");
  const [status, setStatus] = useState<{ kind: "success" | "error"; text: string } | null>(null);
  const [exporting, whileExporting] = useBusy();
  const [importing, whileImporting] = useBusy();

  async function exportBundle() {
    setStatus(null);
    const bundle = await api.exportTeamBundle("Tarnwick Team Bundle");
    const { dictionary_entries: terms, snippets, tone_profiles: tones } = bundle;
    const counts = `${terms.length} terms, ${snippets.length} snippets, ${tones.length} tone profiles`;
    setText(prettyJson(bundle));
    setStatus({ kind: "success", text: `Exported ${counts} (zero secrets).` });
  }

  async function importBundle() {
    if (!text.trim()) return;
    try {
      const { imported_entries } = await api.importTeamBundle(JSON.parse(text));
      setStatus({ kind: "success", text: `Imported ${imported_entries} new TeamBundle item(s).` });
      await page.load();
    } catch (failure) {
      setStatus({ kind: "error", text: errorMessageText(failure) });
    }
  }

  return (
    <TitledCard
      icon={Users}
      title="TeamBundle Export / Import (Zero Secrets)"
      subtitle="Shares Tone Profiles, Dictionary, Snippets, and Style Templates validated against API key patterns."
      right={
        <>
          <Button
            size="small"
            icon={Upload}
            busy={exporting}
            onClick={() => page.attempt(() => whileExporting(exportBundle))}
          >
            Export JSON
          </Button>
          <Button size="small" icon={Download} busy={importing} onClick={() => whileImporting(importBundle)}>
            Import JSON
          </Button>
        </>
      }
    >
      <textarea
        className="field font-mono text-xs"
        rows={5}
        spellCheck={false}
        aria-label="Team bundle JSON"
        placeholder="Click Export JSON or paste a TeamBundle JSON payload to import..."
        value={text}
        onChange={(event) => setText(event.target.value)}
      />
      {status && <Alert kind={status.kind}>{status.text}</Alert>}
    </TitledCard>
  );
}
