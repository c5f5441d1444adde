import { Search, Sparkles } from "lucide-react";
import { useState } from "react";
import { api, type RagAnswer, type RagCitation } from "@/api";
import { Badge, Button, Checkbox, TitledCard } from "@/components";
import { useBusy } from "@/lib/tasks";
import { errorMessageText } from "@/lib/text";
import { CitedAnswer } from "./CitedAnswer";

const CITATIONS_WANTED = 4;

interface Props {
  shownSessionId?: string;
  onJump: (citation: RagCitation) => void;
  onError: (text: string | null) => void;
}

export function AskCard({ shownSessionId, onJump, onError }: Props) {
  const [question, setQuestion] = useState("");
  const [currentOnly, setCurrentOnly] = useState(false);
  const [answer, setAnswer] = useState<RagAnswer | null>(null);
  const [asking, whileAsking] = useBusy();

  function ask() {
    const query = { question, session_id: currentOnly ? (shownSessionId ?? null) : null, top_k: CITATIONS_WANTED };
    onError(null);
    whileAsking(() => api.askNotetakerAi(query)).then(setAnswer, (failure) => onError(errorMessageText(failure)));
  }

  return (
    <TitledCard icon={Sparkles} title="Ask AI" right={<Badge tone="violet">Saved Notes Search</Badge>}>
      <textarea
        className="field"
        rows={3}
        aria-label="Question about your saved meetings"
        placeholder="Ask a question about your saved meetings..."
        value={question}
        onChange={(event) => setQuestion(event.target.value)}
      />
      <div className="flex items-center justify-between gap-3">
        <Checkbox label="Current meeting only" checked={currentOnly} onChange={setCurrentOnly} />
        <Button variant="primary" icon={Search} busy={asking} disabled={!question.trim()} onClick={ask}>
          {asking ? "Searching..." : "Ask Notes"}
        </Button>
      </div>
      <div aria-live="polite" className="flex flex-col gap-3">
        {answer ? (
          <CitedAnswer answer={answer} onJump={onJump} />
        ) : (
          <p className="hint">
            Ask a question to search across your saved meeting transcripts and jump to exact moments.
          </p>
        )}
      </div>
    </TitledCard>
  );
}
