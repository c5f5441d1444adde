export type CaptureMode = "mic_and_system_dual_track" | "mic_only" | "system_audio_only";

export interface DiarizedSegment {
  id: string;
  speaker: { speaker_id: string; display_name: string; is_local_user: boolean };
  source: "microphone" | "process_tap" | "mixed";
  start_ms: number;
  end_ms: number;
  text: string;
  confidence: number | null;
}

export interface NotetakerSession {
  id: string;
  title: string;
  started_at: string;
  ended_at: string | null;
  tapped_process_name: string | null;
  segments: DiarizedSegment[];
  summary_markdown: string | null;
  action_items: string[];
}

export interface StartNotetakerRecordingInput {
  title: string;
  capture_mode: CaptureMode;
  tapped_process_name: string | null;
}

export interface CreateNotetakerSessionInput extends StartNotetakerRecordingInput {
  seed_transcript: string | null;
}

export interface NotetakerRecordingStatus {
  recording: boolean;
  processing: boolean;
  started_at: string | null;
  elapsed_ms: number;
  title: string | null;
  capture_mode: string | null;
  /** A warning while a session runs; afterwards the outcome of the last one. */
  error: string | null;
}

export interface RagQuery {
  question: string;
  session_id: string | null;
  top_k: number;
}

export interface RagCitation {
  session_id: string;
  session_title: string;
  segment_id: string;
  speaker_name: string;
  start_ms: number;
  excerpt: string;
  score: number;
}

export interface RagAnswer {
  question: string;
  answer_markdown: string;
  citations: RagCitation[];
  model_used: string;
}
