import { Fingerprint, PenLine, Sparkles } from "lucide-react";
import { useState } from "react";
import type { AppCategory, WritingStyleProfile } from "@/api";
import { Badge, Button, EmptyState, Facts, Form, Select, TitledCard } from "@/components";
import { appCategoryLabel, roundToTenth } from "@/lib/format";
import { useBusy } from "@/lib/tasks";
import { splitTrimmed } from "@/lib/text";
import type { Personalization } from "./usePersonalization";

const CATEGORIES = (["email", "work_chat", "docs_notes", "social"] as const).map(
  (category) => [category, appCategoryLabel(category)] as const,
);

const EXAMPLE_SAMPLES = `Hi Sam,
I've read the draft and it's ready to send.
Best, Robin

Hi team, we'll start the review at ten. Please bring your notes.`;

export function StyleImporterCard({ onImport }: { onImport: Personalization["importStyle"] }) {
  const [name, setName] = useState("My Engineering Style");
  const [category, setCategory] = useState<AppCategory>("email");
  const [text, setText] = useState(EXAMPLE_SAMPLES);
  const [analyzing, whileAnalyzing] = useBusy();

  function analyze() {
    const samples = splitTrimmed(text, /\n{2,}/);
    if (samples.length === 0) return;
    void whileAnalyzing(() => onImport({ name: name.trim() || "Custom Style", app_category: category, samples }));
  }

  return (
    <TitledCard
      icon={PenLine}
      title="Local Writing Style Importer"
      subtitle="Analyze sample emails, Slack threads, or docs completely offline to synthesize your sentence cadence, contraction usage, and greeting/signoff fingerprint."
    >
      <Form className="flex flex-col gap-2" onSubmit={analyze}>
        <div className="grid grid-cols-[3fr_2fr] gap-2">
          <input
            className="field"
            aria-label="Writing style profile name"
            placeholder="Profile name"
            value={name}
            onChange={(event) => setName(event.target.value)}
          />
          <Select
            aria-label="App category for this writing style"
            value={category}
            options={CATEGORIES}
            onChange={setCategory}
          />
        </div>
        <textarea
          className="field"
          rows={6}
          aria-label="Writing samples"
          placeholder="Paste 2+ writing samples separated by blank lines..."
          value={text}
          onChange={(event) => setText(event.target.value)}
        />
        <Button type="submit" variant="primary" icon={Sparkles} className="self-end" busy={analyzing}>
          Analyze & Save Style Profile
        </Button>
      </Form>
    </TitledCard>
  );
}

export function StyleProfilesCard({ styles }: { styles: WritingStyleProfile[] }) {
  return (
    <TitledCard icon={Fingerprint} title={`Learned Writing Style Profiles (${styles.length})`}>
      {styles.length === 0 && (
        <EmptyState icon={Fingerprint}>Analyze a few samples of your writing to add a profile.</EmptyState>
      )}
      <ul className="flex flex-col gap-2 empty:hidden">
        {styles.map((style) => (
          <li key={style.id} className="tile flex flex-col gap-1">
            <div className="flex items-start justify-between gap-2">
              <span className="min-w-0 font-medium">{style.name}</span>
              <Badge tone="sky" className="shrink-0">
                {appCategoryLabel(style.app_category)}
              </Badge>
            </div>
            <Facts
              items={[
                `Avg ${roundToTenth(style.avg_sentence_words)} words/sent`,
                `Contractions: ${style.uses_contractions ? "Yes" : "No"}`,
                `${style.sample_count} samples`,
              ]}
            />
            <p>{style.style_summary_prompt}</p>
          </li>
        ))}
      </ul>
    </TitledCard>
  );
}
