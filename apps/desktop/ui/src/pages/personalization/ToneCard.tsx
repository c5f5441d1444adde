import type { ToneProfileDto } from "@/api";
import { Badge, Field, Select, TitledCard, ToggleRow } from "@/components";
import { appCategoryLabel } from "@/lib/format";
import { useToneDraft } from "./useToneDraft";

const FORMALITIES = [
  ["casual", "Casual"],
  ["neutral", "Neutral"],
  ["formal", "Formal"],
  ["technical", "Technical"],
] as const;
const CASINGS = [
  ["standard", "Standard"],
  ["sentence_case", "Sentence Case"],
  ["lowercase", "Lowercase"],
] as const;

interface Props {
  stored: ToneProfileDto;
  onSave: (profile: ToneProfileDto) => Promise<boolean>;
}

export function ToneCard({ stored, onSave }: Props) {
  const { profile, change } = useToneDraft(stored, onSave);
  return (
    <TitledCard
      title={profile.name}
      subtitle={`App Category: ${appCategoryLabel(profile.app_category)}`}
      right={<Badge tone="violet">{profile.formality}</Badge>}
    >
      <div role="group" aria-label={profile.name} className="flex flex-col gap-2">
        <div className="mb-1 grid grid-cols-2 gap-3">
          <Field label="Formality">
            <Select value={profile.formality} options={FORMALITIES} onChange={(formality) => change({ formality })} />
          </Field>
          <Field label="Casing">
            <Select value={profile.casing} options={CASINGS} onChange={(casing) => change({ casing })} />
          </Field>
        </div>
        <ToggleRow
          label="Drop Trailing Period"
          description="Natural chat cadence for Slack/Messages single-sentence outputs."
          checked={profile.drop_trailing_period === true}
          onChange={(drop_trailing_period) => change({ drop_trailing_period })}
        />
        <ToggleRow
          label="Allow Emojis"
          checked={profile.allow_emojis}
          onChange={(allow_emojis) => change({ allow_emojis })}
        />
        <textarea
          className="field"
          rows={2}
          aria-label={`Custom instructions for ${profile.name}`}
          placeholder="Custom instructions"
          value={profile.custom_instructions}
          onChange={(event) => change({ custom_instructions: event.target.value })}
        />
      </div>
    </TitledCard>
  );
}
