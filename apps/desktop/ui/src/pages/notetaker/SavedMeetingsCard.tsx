import { CalendarDays, Inbox } from "lucide-react";
import { useEffect, useState } from "react";
import { api, type NotetakerSession, type RetentionPolicy } from "@/api";
import { EmptyState, TitledCard } from "@/components";
import { formatTimestamp } from "@/lib/format";
import { ignoreFailure } from "@/lib/tasks";

const RETENTION_NOTES: Record<RetentionPolicy, string> = {
  twenty_four_hours: "Notes are kept for 24 hours.",
  ephemeral: "Notes are kept until you quit Quelvo.",
  forever: "Notes are retained until you delete them.",
};

const retentionNote = (policy: RetentionPolicy) => `${RETENTION_NOTES[policy]} Change in History & Re-Process.`;

export const meetingTitle = (session: NotetakerSession) => session.title || "Untitled Meeting";

interface Props {
  sessions: NotetakerSession[];
  shownId?: string;
  onSelect: (id: string) => void;
}

export function SavedMeetingsCard({ sessions, shownId, onSelect }: Props) {
  const [retention, setRetention] = useState<RetentionPolicy>();
  useEffect(
    () => void api.getPrivacyPolicy().then((policy) => setRetention(policy.retention_policy), ignoreFailure),
    [],
  );
  return (
    <TitledCard
      icon={CalendarDays}
      title={`Saved Meetings (${sessions.length})`}
      subtitle={retention && retentionNote(retention)}
    >
      {sessions.length === 0 && (
        <EmptyState icon={Inbox}>
          No saved meetings yet. Start a recording above to save a transcript, summary, and action items.
        </EmptyState>
      )}
      <div className="-m-1 flex max-h-96 flex-col gap-2 overflow-y-auto p-1 empty:hidden">
        {sessions.map((session) => (
          <button
            key={session.id}
            type="button"
            aria-pressed={session.id === shownId}
            onClick={() => onSelect(session.id)}
            className="tile text-left transition-colors hover:border-edge aria-pressed:border-emerald-500/60 aria-pressed:bg-emerald-500/10"
          >
            <span className="block font-medium">{meetingTitle(session)}</span>
            <span className="hint">
              {formatTimestamp(session.started_at)} · {session.segments.length}{" "}
              {session.segments.length === 1 ? "line" : "lines"}
            </span>
          </button>
        ))}
      </div>
    </TitledCard>
  );
}
