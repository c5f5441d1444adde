import { FileText } from "lucide-react";
import type { ReactNode } from "react";
import type { NotetakerSession } from "@/api";
import { Badge, Card, EmptyState, Markdown, TitledCard } from "@/components";
import { formatDurationShort, formatTimestamp } from "@/lib/format";
import { meetingTitle } from "./SavedMeetingsCard";
import { Transcript } from "./Transcript";
import type { Highlight } from "./useMeetings";

// Notices of lost audio may stand before the fallback's own.
const isExtractiveFallbackSummary = (text: string) => /^\s*> \*\*Not an AI summary\.\*\*/m.test(text);

/** A meeting without speech is summarised by a fixed sentence, and no model sees it. */
function summaryBadge(session: NotetakerSession, summary: string) {
  if (isExtractiveFallbackSummary(summary)) return <Badge tone="amber">Transcript Excerpt Fallback</Badge>;
  return session.segments.length > 0 && <Badge tone="violet">AI Summary</Badge>;
}

interface Props {
  session?: NotetakerSession;
  highlight: Highlight | null;
}

export function MeetingDetailCard({ session, highlight }: Props) {
  if (!session) {
    return (
      <Card>
        <EmptyState icon={FileText}>
          Select or record a meeting to view its transcript, summary, and action items.
        </EmptyState>
      </Card>
    );
  }
  const durationMs = Date.parse(session.ended_at ?? "") - Date.parse(session.started_at);
  const summary = session.summary_markdown?.trim();
  return (
    <TitledCard
      icon={FileText}
      title={meetingTitle(session)}
      right={
        <>
          <span className="hint">{formatTimestamp(session.started_at)}</span>
          {durationMs > 0 && <Badge>{formatDurationShort(durationMs)}</Badge>}
          {session.tapped_process_name && <Badge>App audio: {session.tapped_process_name}</Badge>}
        </>
      }
    >
      <Section title="Meeting Summary" badge={summary && summaryBadge(session, summary)}>
        {summary ? (
          <div className="tile">
            <Markdown>{summary}</Markdown>
          </div>
        ) : (
          <p className="hint">No summary was generated for this meeting.</p>
        )}
      </Section>
      <Section title="Action Items">
        {session.action_items.length > 0 ? (
          <ul className="list-disc space-y-1 pl-5 marker:text-accent">
            {session.action_items.map((item, index) => (
              <li key={index}>{item}</li>
            ))}
          </ul>
        ) : (
          <p className="hint">No action items recorded for this meeting.</p>
        )}
      </Section>
      <Section title="Transcript">
        {session.segments.length > 0 ? (
          <Transcript key={session.id} segments={session.segments} highlight={highlight} />
        ) : (
          <p className="hint">No speech transcript was saved for this meeting.</p>
        )}
      </Section>
    </TitledCard>
  );
}

function Section({ title, badge, children }: { title: string; badge?: ReactNode; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-2">
      <div className="flex items-center justify-between gap-2">
        <h4 className="eyebrow">{title}</h4>
        {badge}
      </div>
      {children}
    </section>
  );
}
