import { useEffect, useRef } from "react";
import type { DiarizedSegment } from "@/api";
import { Badge } from "@/components";
import { formatClock } from "@/lib/format";
import type { Highlight } from "./useMeetings";

const AUDIO_SOURCE_LABELS = { microphone: "Mic", process_tap: "System Audio", mixed: "Mixed Audio" };

function speakerDisplayName({ speaker }: DiarizedSegment): string {
  return speaker.display_name.trim() || (speaker.is_local_user ? "You" : "System Audio");
}

export function Transcript({ segments, highlight }: { segments: DiarizedSegment[]; highlight: Highlight | null }) {
  const highlightedLine = useRef<HTMLLIElement>(null);
  useEffect(() => void highlightedLine.current?.scrollIntoView({ block: "center" }), [highlight]);
  return (
    <ol aria-label="Transcript" tabIndex={0} className="flex max-h-96 flex-col gap-2 overflow-y-auto rounded-xl">
      {segments.map((segment) => (
        <li
          key={segment.id}
          ref={segment.id === highlight?.segmentId ? highlightedLine : undefined}
          aria-current={segment.id === highlight?.segmentId || undefined}
          className="tile aria-[current]:border-amber-500 aria-[current]:bg-amber-500/10"
        >
          <div className="mb-1 flex flex-wrap items-center gap-2">
            <span className="font-medium">{speakerDisplayName(segment)}</span>
            <Badge tone={segment.speaker.is_local_user ? "emerald" : "sky"}>
              {AUDIO_SOURCE_LABELS[segment.source] ?? "Audio"}
            </Badge>
            <span className="hint ml-auto tabular-nums">
              {formatClock(segment.start_ms)} – {formatClock(segment.end_ms)}
            </span>
          </div>
          <p className="leading-relaxed">{segment.text}</p>
        </li>
      ))}
    </ol>
  );
}
