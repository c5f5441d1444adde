import { FileText } from "lucide-react";
import type { ReactNode } from "react";
import type { NotetakerSession } from "@/api";
import { Badge, Card, EmptyState, TitledCard } from "@/components";
import { formatDurationShort, formatTimestamp } from "@/lib/format";
import { meetingTitle } from "./SavedMeetingsCard";
import { Transcript } from "./Transcript";
import type { Highlight } from "./useMeetings";

const isExtractiveFallbackSummary = (text: string) => text.trimStart().startsWith("> **Not an AI summary.**");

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
      <Section
        title="Meeting Summary"
        badge={
          summary &&
          (isExtractiveFallbackSummary(summary) ? (
            <Badge tone="amber">Transcript Excerpt Fallback</Badge>
          ) : (
            <Badge tone="violet">AI Summary</Badge>
          ))
        }
      >
        {summary ? (
          <p className="tile leading-relaxed whitespace-pre-wrap">{summary}</p>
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
