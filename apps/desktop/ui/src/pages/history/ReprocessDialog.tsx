import { X } from "lucide-react";
import { useId, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { api, type DictationRecord, type ModelManifestEntry, type ToneProfileDto } from "@/api";
import { Alert, Button, Field, IconButton, Select } from "@/components";
import { useFocusTrap } from "@/lib/focusTrap";
import { useBusy, useFailure } from "@/lib/tasks";

const LANGUAGES = [
  ["en", "English (en)"],
  ["auto", "Auto-Detect (100+ languages)"],
  ["es", "Spanish (es)"],
  ["fr", "French (fr)"],
  ["de", "German (de)"],
  ["ja", "Japanese (ja)"],
] as const;

/** A record's own language is offered too, so that the choice shows what will be sent. */
function languageOptions(detected: string) {
  return LANGUAGES.some(([code]) => code === detected) ? LANGUAGES : [...LANGUAGES, [detected, detected] as const];
}

/** The record's own model, else the one in use now; an engine outside the catalog is offered by its name. */
function modelChoice(record: DictationRecord, speechModels: ModelManifestEntry[], activeId: string | null) {
  const options = speechModels.map(({ id, display_name }) => [id, display_name] as const);
  const listed = (id: string | null) => options.some(([option]) => option === id);
  if (listed(record.stt_provider_id)) return { options, chosen: record.stt_provider_id };
  if (listed(activeId)) return { options, chosen: activeId! };
  return {
    options: [[record.stt_provider_id, record.stt_provider_id] as const, ...options],
    chosen: record.stt_provider_id,
  };
}

interface Props {
  record: DictationRecord;
  speechModels: ModelManifestEntry[];
  activeSpeechModelId: string | null;
  toneProfiles: ToneProfileDto[];
  onClose: () => void;
  onReprocessed: () => void;
}

export function ReprocessDialog(props: Props) {
  const { record, speechModels, activeSpeechModelId, toneProfiles, onClose, onReprocessed } = props;
  const models = modelChoice(record, speechModels, activeSpeechModelId);
  const recordTone = toneProfiles.find(({ app_category }) => app_category === record.app_category);
  const recordLanguage = record.detected_language ?? "en";
  const [model, setModel] = useState(models.chosen);
  const [unchanged, setUnchanged] = useState(false);
  const [language, setLanguage] = useState(recordLanguage);
  const [tone, setTone] = useState(recordTone?.id ?? "");
  const [reprocessing, whileReprocessing] = useBusy();
  const { error, attempt } = useFailure();

  const dialog = useRef<HTMLDivElement>(null);
  const title = useRef<HTMLHeadingElement>(null);
  const titleId = useId();
  useFocusTrap(true, dialog, onClose, title);

  const apply = () =>
    attempt(async () => {
      const input = { record_id: record.id, stt_model_id: model, language, tone_profile_id: tone || null };
      setUnchanged(false);
      const reprocessed = await whileReprocessing(() => api.reprocessDictation(input));
      onReprocessed();
      if (reprocessed.final_text === record.final_text) setUnchanged(true);
      else onClose();
    });

  return createPortal(
    <div className="fixed inset-0 z-40 grid place-items-center overflow-y-auto bg-zinc-950/60 p-4">
      <div
        ref={dialog}
        role="dialog"
        aria-modal
        aria-labelledby={titleId}
        tabIndex={-1}
        className="flex w-full max-w-md flex-col gap-4 rounded-2xl border border-edge bg-surface p-5 shadow-2xl"
      >
        <div className="flex items-center justify-between">
          <h3 ref={title} id={titleId} tabIndex={-1} className="rounded text-base font-semibold">
            Re-process Audio & Cleanup
          </h3>
          <IconButton icon={X} label="Close re-process dialog" onClick={onClose} />
        </div>
        <Field label="STT Model">
          <Select value={model} options={models.options} onChange={setModel} />
        </Field>
        <Field label="Language / Translation Target">
          <Select value={language} options={languageOptions(recordLanguage)} onChange={setLanguage} />
        </Field>
        <Field label="Tone Profile">
          <Select
            value={tone}
            options={[
              ["", "Keep app default"],
              ...toneProfiles.map(({ id, name, formality }) => [id, `${name} (${formality})`] as const),
            ]}
            onChange={setTone}
          />
        </Field>
        <Alert>{error}</Alert>
        <Alert kind="info">{unchanged && "Nothing changed: the clean-up gave the same text again."}</Alert>
        <div className="flex justify-end gap-2">
          <Button onClick={onClose}>Cancel</Button>
          <Button variant="primary" busy={reprocessing} onClick={apply}>
            {reprocessing ? "Re-processing..." : "Apply & Re-process"}
          </Button>
        </div>
      </div>
    </div>,
    document.body,
  );
}
