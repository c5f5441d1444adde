import { useState } from "react";
import type { NotetakerSession } from "@/api";

export interface Highlight {
  segmentId: string;
}

interface Meetings {
  sessions: NotetakerSession[];
  selectedId: string | null;
  /** A new object for every jump, so that a second click on a citation scrolls again. */
  highlight: Highlight | null;
}

/** The saved meetings and the place in them that is shown. */
export function useMeetings() {
  const [meetings, setMeetings] = useState<Meetings>({ sessions: [], selectedId: null, highlight: null });
  const { sessions, selectedId } = meetings;

  function onSessionsLoaded(loaded: NotetakerSession[], preferredId?: string) {
    setMeetings((current) => {
      const kept = [preferredId, current.selectedId].find((id) => loaded.some((session) => session.id === id));
      return { ...current, sessions: loaded, selectedId: kept ?? loaded[0]?.id ?? null };
    });
  }

  function onSessionSaved(saved: NotetakerSession) {
    setMeetings((current) => ({
      sessions: [saved, ...current.sessions.filter(({ id }) => id !== saved.id)],
      selectedId: saved.id,
      highlight: null,
    }));
  }

  function select(sessionId: string, segmentId?: string) {
    setMeetings((current) => ({ ...current, selectedId: sessionId, highlight: segmentId ? { segmentId } : null }));
  }

  const shown = sessions.find(({ id }) => id === selectedId) ?? sessions[0];
  return { ...meetings, shown, select, onSessionsLoaded, onSessionSaved };
}
