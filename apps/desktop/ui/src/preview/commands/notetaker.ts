import type * as T from "@/api";
import { previewId } from "../simulations/digest";
import { changeState, loadPreviewState } from "../state";

function seedSegment(sessionId: string, text: string, mode: T.CaptureMode): T.DiarizedSegment {
  const local = mode !== "system_audio_only";
  return {
    id: previewId(`${sessionId}-seg-1`),
    speaker: {
      speaker_id: local ? "you" : "system_audio",
      display_name: local ? "You" : "System Audio",
      is_local_user: local,
    },
    source: local ? "microphone" : "process_tap",
    start_ms: 0,
    end_ms: 15_000,
    text,
    confidence: null,
  };
}

function importedSession(input: T.CreateNotetakerSessionInput): T.NotetakerSession {
  const id = previewId(`note-${Date.now()}-${input.title}`);
  const now = new Date().toISOString();
  const seed = input.seed_transcript?.trim();
  return {
    id,
    title: input.title.trim() || "New Meeting",
    started_at: now,
    ended_at: now,
    tapped_process_name: null,
    segments: seed ? [seedSegment(id, seed, input.capture_mode)] : [],
    summary_markdown: seed ? `### Imported Notes\n- ${seed}` : null,
    action_items: [],
  };
}

function score(text: string, terms: string[]): number {
  if (terms.length === 0) return 0.72;
  const hits = terms.filter((term) => text.toLowerCase().includes(term)).length;
  return Math.min(99, 42 + 14 * hits) / 100;
}

function cite(sessions: T.NotetakerSession[], query: T.RagQuery): T.RagCitation[] {
  const terms = query.question
    .toLowerCase()
    .split(/\W+/)
    .filter((term) => term.length >= 3);
  return sessions
    .filter((session) => query.session_id === null || session.id === query.session_id)
    .flatMap((session) =>
      session.segments.map((segment) => ({
        session_id: session.id,
        session_title: session.title,
        segment_id: segment.id,
        speaker_name: segment.speaker.display_name,
        start_ms: segment.start_ms,
        excerpt: segment.text,
        score: score(segment.text, terms),
      })),
    )
    .sort((a, b) => b.score - a.score)
    .slice(0, Math.max(1, query.top_k));
}

function answerText(citations: T.RagCitation[]): string {
  if (citations.length === 0) return "No matching transcript lines found in your saved meetings.";
  const lines = citations.map(
    ({ speaker_name, excerpt }, index) => `- **${speaker_name}**: ${excerpt} [C${index + 1}]`,
  );
  return `Matching notes from your saved meetings:\n\n${lines.join("\n")}`;
}

export const notetakerCommands = {
  listNotetakerSessions: () => loadPreviewState().notetaker_sessions,

  createNotetakerSession(input: T.CreateNotetakerSessionInput) {
    const session = importedSession(input);
    changeState((state) => state.notetaker_sessions.unshift(session));
    return session;
  },

  askNotetakerAi(query: T.RagQuery): T.RagAnswer {
    const state = loadPreviewState();
    const citations = cite(state.notetaker_sessions, query);
    const model_used = state.active_deep_llm_model_id;
    return { question: query.question, answer_markdown: answerText(citations), citations, model_used };
  },

  getNotetakerRecordingStatus: (): T.NotetakerRecordingStatus => ({
    recording: false,
    processing: false,
    started_at: null,
    elapsed_ms: 0,
    title: null,
    capture_mode: null,
    error: null,
  }),

  startNotetakerRecording(): never {
    throw new Error(
      "Live audio recording is unavailable in browser preview. " +
        "Open the Quelvo desktop app to record microphone and computer audio.",
    );
  },

  stopNotetakerRecording(): never {
    throw new Error("No active recording session. Live audio recording is unavailable in browser preview.");
  },
};
