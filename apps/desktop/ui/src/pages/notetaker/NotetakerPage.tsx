import { ShieldCheck } from "lucide-react";
import { Alert, Badge, Button, SectionHeader, StickyAlert } from "@/components";
import { platform } from "@/lib/platform";
import { AskCard } from "./AskCard";
import { MeetingDetailCard } from "./MeetingDetailCard";
import { RecorderCard } from "./RecorderCard";
import { isActive } from "./recorderState";
import { SavedMeetingsCard } from "./SavedMeetingsCard";
import { useMeetings } from "./useMeetings";
import { useRecorder } from "./useRecorder";

export function NotetakerPage() {
  const meetings = useMeetings();
  const recorder = useRecorder(meetings);
  const { view, controller } = recorder;
  return (
    <>
      <SectionHeader
        title="Notetaker & Ask AI"
        subtitle={`Audio is captured on your ${platform().computer} without meeting bots. Transcription and summaries use your selected providers; enable Hollin Mode to keep processing local.`}
        right={
          <Badge tone="emerald">
            <ShieldCheck aria-hidden />
            On-Device Audio · No Meeting Bots
          </Badge>
        }
      />
      <p aria-live="polite" aria-atomic className="sr-only">
        {recorder.announcement}
      </p>
      <RecorderCard recorder={recorder} />
      <StickyAlert>
        <Alert
          action={
            !isActive(view) && (
              <Button size="small" onClick={() => controller?.dismissError()}>
                Dismiss
              </Button>
            )
          }
        >
          {view.error ?? recorder.notesError}
        </Alert>
      </StickyAlert>
      <div className="grid gap-4 @3xl:grid-cols-[17rem_1fr]">
        <SavedMeetingsCard sessions={meetings.sessions} shownId={meetings.shown?.id} onSelect={meetings.select} />
        <MeetingDetailCard session={meetings.shown} highlight={meetings.highlight} />
      </div>
      <AskCard
        shownSessionId={meetings.shown?.id}
        onError={recorder.onNotesError}
        onJump={(citation) => meetings.select(citation.session_id, citation.segment_id)}
      />
    </>
  );
}
