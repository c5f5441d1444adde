import { Search } from "lucide-react";
import type { RetentionPolicy } from "@/api";
import { Alert, Card, Segmented } from "@/components";

const RETENTION_OPTIONS = [
  { value: "ephemeral", label: "Ephemeral", hint: "RAM-only · 0 rows saved" },
  { value: "twenty_four_hours", label: "24h Rolling", hint: "Auto-purged after 24h" },
  { value: "forever", label: "Forever", hint: "Encrypted locally until deleted" },
] as const;

interface Props {
  query: string;
  onQueryChange: (query: string) => void;
  retention: RetentionPolicy;
  onRetentionChange: (policy: RetentionPolicy) => void;
  notice: string | null;
}

export function SearchCard({ query, onQueryChange, retention, onRetentionChange, notice }: Props) {
  return (
    <Card>
      <div className="flex flex-wrap items-center gap-x-5 gap-y-3">
        <div className="relative flex-1 basis-80">
          <Search aria-hidden className="pointer-events-none absolute top-2.5 left-3 size-4 text-muted" />
          <input
            className="field pl-9"
            aria-label="Search dictation history"
            placeholder="Search transcripts, raw STT text, or app bundle..."
            value={query}
            onChange={(event) => onQueryChange(event.target.value)}
          />
        </div>
        <div className="flex items-center gap-2">
          <span className="text-xs font-medium text-muted">Retention:</span>
          <Segmented label="Retention" value={retention} options={RETENTION_OPTIONS} onChange={onRetentionChange} />
        </div>
      </div>
      <Alert kind="success">{notice}</Alert>
    </Card>
  );
}
