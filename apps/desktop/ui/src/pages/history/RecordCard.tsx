import { RefreshCw, Trash2 } from "lucide-react";
import type { DictationRecord } from "@/api";
import { Badge, Button, Card, Facts, IconButton, onFirstClick } from "@/components";
import { appCategoryLabel, formatDurationShort, formatTimestamp } from "@/lib/format";

interface Props {
  record: DictationRecord;
  onReprocess: () => void;
  deleting: boolean;
  onDelete: () => void;
}

export function RecordCard({ record, onReprocess, deleting, onDelete }: Props) {
  const guard = record.guard_decision;
  return (
    <Card>
      <article className="flex flex-col gap-2.5">
        <div className="flex items-start gap-2">
          <div className="flex min-h-7 min-w-0 flex-1 flex-wrap items-center gap-1.5">
            <Badge tone="violet">{record.mode}</Badge>
            <Badge>{appCategoryLabel(record.app_category)}</Badge>
            {guard.status === "allow" ? <Badge tone="emerald">Allow</Badge> : <Badge tone="rose">{guard.reason}</Badge>}
            <time dateTime={record.created_at} className="hint">
              {formatTimestamp(record.created_at)}
            </time>
          </div>
          <Button size="small" icon={RefreshCw} onClick={onReprocess}>
            Re-process
          </Button>
          <IconButton
            icon={Trash2}
            label="Delete this history record"
            title="Delete record"
            busy={deleting}
            onClick={onFirstClick(onDelete)}
          />
        </div>
        <p className="text-[15px] leading-relaxed whitespace-pre-wrap">{record.final_text}</p>
        <p className="hint border-l-2 border-edge pl-3">Raw STT: {record.raw_transcript}</p>
        <Facts
          items={[
            record.app_bundle_id,
            `${record.word_count} words`,
            `${formatDurationShort(record.audio_duration_ms)} audio`,
            `${record.total_latency_ms} ms`,
            `STT: ${record.stt_provider_id}`,
            record.audio_asset_path && "Encrypted WAV retained",
          ]}
        />
      </article>
    </Card>
  );
}
