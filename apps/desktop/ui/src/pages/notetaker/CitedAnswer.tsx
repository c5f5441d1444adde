import type { RagAnswer, RagCitation } from "@/api";
import { formatClock } from "@/lib/format";

interface Props {
  answer: RagAnswer;
  onJump: (citation: RagCitation) => void;
}

const moment = (citation: RagCitation) => `${citation.speaker_name} @ ${formatClock(citation.start_ms)}`;

/** The model's text stays plain text; only markers that name a real citation become buttons. */
export function CitedAnswer({ answer: { answer_markdown, citations }, onJump }: Props) {
  return (
    <>
      <p className="tile leading-relaxed whitespace-pre-wrap">
        {answer_markdown.split(/(\[C\d+\])/).map((piece, index) => {
          // Splitting at a captured pattern puts the markers at the odd positions.
          const citation = index % 2 === 1 && citations[Number(piece.slice(2, -1)) - 1];
          if (!citation) return piece;
          return (
            <button
              key={index}
              type="button"
              title={`${citation.session_title} · ${moment(citation)}`}
              onClick={() => onJump(citation)}
              className="rounded bg-emerald-500/10 px-1 text-xs font-semibold text-accent hover:bg-emerald-500/25"
            >
              {piece}
            </button>
          );
        })}
      </p>
      {citations.length > 0 && <h4 className="eyebrow">Sources (Click to jump)</h4>}
      <div className="grid gap-2 empty:hidden @2xl:grid-cols-2">
        {citations.map((citation, index) => (
          <button
            key={index}
            type="button"
            onClick={() => onJump(citation)}
            className="tile flex flex-col gap-1 text-left transition-colors hover:border-emerald-500/60"
          >
            <span className="flex w-full justify-between gap-2 text-xs font-medium">
              <span>
                [C{index + 1}] {moment(citation)}
              </span>
              <span className="shrink-0 text-accent">Match {Math.round(citation.score * 100)}%</span>
            </span>
            <span className="hint line-clamp-3 wrap-anywhere">{citation.excerpt}</span>
          </button>
        ))}
      </div>
    </>
  );
}
