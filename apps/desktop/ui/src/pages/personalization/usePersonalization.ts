import { useCallback, useEffect, useState } from "react";
import {
  api,
  type DictionaryEntry,
  type HotkeyRuntimeStatus,
  type ImportWritingStyleInput,
  type Snippet,
  type ToneProfileDto,
  type WritingStyleProfile,
} from "@/api";
import { useBusyKeys, useFailure } from "@/lib/tasks";

export type Personalization = ReturnType<typeof usePersonalization>;

/** The page's lists. Each change answers whether it was stored. */
export function usePersonalization() {
  const [tones, setTones] = useState<ToneProfileDto[]>([]);
  const [dictionary, setDictionary] = useState<DictionaryEntry[]>([]);
  const [snippets, setSnippets] = useState<Snippet[]>([]);
  const [styles, setStyles] = useState<WritingStyleProfile[]>([]);
  const [hotkeyStatus, setHotkeyStatus] = useState<HotkeyRuntimeStatus | null>(null);
  const { error, attempt } = useFailure();
  const [isDeleting, whileDeleting] = useBusyKeys();

  const load = useCallback(async () => {
    const loaded = await Promise.all([
      api.listToneProfiles(),
      api.listDictionary(),
      api.listSnippets(),
      api.listWritingStyles(),
      api.getHotkeyRuntimeStatus(),
    ]);
    setTones(loaded[0]);
    setDictionary(loaded[1]);
    setSnippets(loaded[2]);
    setStyles(loaded[3]);
    setHotkeyStatus(loaded[4]);
  }, []);

  useEffect(() => void attempt(load), [attempt, load]);

  return {
    tones,
    dictionary,
    snippets,
    styles,
    hotkeyStatus,
    setHotkeyStatus,
    error,
    attempt,
    load,
    saveTone: (profile: ToneProfileDto) => attempt(() => api.upsertToneProfile(profile).then(setTones)),
    saveTerm: (entry: DictionaryEntry) => attempt(() => api.upsertDictionaryEntry(entry).then(setDictionary)),
    isDeleting,
    deleteTerm: (id: string) =>
      whileDeleting(id, () => attempt(() => api.deleteDictionaryEntry(id).then(setDictionary))),
    saveSnippet: (snippet: Snippet) => attempt(() => api.upsertSnippet(snippet).then(setSnippets)),
    deleteSnippet: (id: string) => whileDeleting(id, () => attempt(() => api.deleteSnippet(id).then(setSnippets))),
    importStyle: (input: ImportWritingStyleInput) =>
      attempt(() => api.importWritingStyle(input).then(api.listWritingStyles).then(setStyles)),
  };
}
