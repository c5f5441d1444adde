import { Eraser, SearchX } from "lucide-react";
import { useState } from "react";
import type { DictationRecord, PrivacyPolicyConfig, RetentionPolicy } from "@/api";
import { Alert, Button, Card, EmptyState, Loading, SectionHeader, StickyAlert } from "@/components";
import { RecordCard } from "./RecordCard";
import { ReprocessDialog } from "./ReprocessDialog";
import { SearchCard } from "./SearchCard";
import { useHistory } from "./useHistory";

interface Props {
  privacyPolicy: PrivacyPolicyConfig;
  onUpdateRetention: (policy: RetentionPolicy) => Promise<void>;
}

export function HistoryPage({ privacyPolicy, onUpdateRetention }: Props) {
  const history = useHistory();
  const { loading, loadError, records } = history;
  const [target, setTarget] = useState<DictationRecord | null>(null);
  return (
    <>
      <SectionHeader
        title="History & Re-Process"
        subtitle="Encrypted SQLCipher transcripts with non-destructive audio re-transcription and retention controls."
        right={
          <Button icon={Eraser} busy={history.purging} onClick={history.purge}>
            Purge Expired
          </Button>
        }
      />
      <StickyAlert>
        <Alert>{history.actionError}</Alert>
        <Alert>{loadError}</Alert>
      </StickyAlert>
      <SearchCard
        query={history.query}
        onQueryChange={history.setQuery}
        retention={privacyPolicy.retention_policy}
        onRetentionChange={(policy) => history.attempt(() => onUpdateRetention(policy).then(history.reload))}
        notice={history.notice}
      />
      {privacyPolicy.retention_policy === "ephemeral" && (
        <Alert kind="warning">
          <strong>Ephemeral Mode active:</strong> New dictations remain strictly in RAM and write 0 rows to disk.
        </Alert>
      )}
      {loading && (
        <Card>
          <Loading>Loading encrypted dictation history...</Loading>
        </Card>
      )}
      {!loading && loadError === null && records.length === 0 && (
        <Card>
          <EmptyState icon={SearchX}>No dictation records match your filter.</EmptyState>
        </Card>
      )}
      {!loading &&
        records.map((record) => (
          <RecordCard
            key={record.id}
            record={record}
            onReprocess={() => setTarget(record)}
            deleting={history.isDeleting(record.id)}
            onDelete={() => history.remove(record.id)}
          />
        ))}
      {target && (
        <ReprocessDialog
          key={target.id}
          record={target}
          speechModels={history.speechModels}
          activeSpeechModelId={history.activeSpeechModelId}
          toneProfiles={history.toneProfiles}
          onClose={() => setTarget((open) => (open === target ? null : open))}
          onReprocessed={history.reload}
        />
      )}
    </>
  );
}
