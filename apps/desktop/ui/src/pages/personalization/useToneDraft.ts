import { useRef, useState } from "react";
import type { ToneProfileDto } from "@/api";
import { useSerialQueue } from "@/lib/tasks";

/** Shows edits at once and saves them one at a time, so that no answer undoes a newer keystroke. */
export function useToneDraft(stored: ToneProfileDto, save: (profile: ToneProfileDto) => Promise<boolean>) {
  const [unsaved, setUnsaved] = useState<Partial<ToneProfileDto>>({});
  const newest = useRef<ToneProfileDto | null>(null);
  const enqueue = useSerialQueue();
  const profile = { ...stored, ...unsaved };

  function change(fields: Partial<ToneProfileDto>) {
    const draft = { ...profile, ...fields };
    newest.current = draft;
    setUnsaved(draft);
    void enqueue(async () => {
      // A newer draft holds this edit too, and has its own turn.
      if (newest.current !== draft) return;
      const saved = await save(draft);
      // After a failure the controls show what is stored again, but typed text is not thrown away.
      if (newest.current === draft) setUnsaved(saved ? {} : { custom_instructions: draft.custom_instructions });
    });
  }

  return { profile, change };
}
