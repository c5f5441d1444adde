import { useEffect, useState } from "react";
import { api, type DictationRecord, type ModelManifestEntry, type ToneProfileDto, useCoreEvent } from "@/api";
import { useBusy, useBusyKeys, useFailure } from "@/lib/tasks";
import { errorMessageText } from "@/lib/text";

interface Lists {
  records: DictationRecord[];
  /** Those that an engine here runs. */
  speechModels: ModelManifestEntry[];
  activeSpeechModelId: string | null;
  toneProfiles: ToneProfileDto[];
}

async function loadLists(query: string): Promise<Lists> {
  const [records, { models, active_stt_model_id }, toneProfiles] = await Promise.all([
    api.listHistory(query),
    api.listModels(),
    api.listToneProfiles(),
  ]);
  const speechModels = models
    .filter(({ manifest, runs_here }) => manifest.role === "stt" && runs_here)
    .map(({ manifest }) => manifest);
  return { records, speechModels, activeSpeechModelId: active_stt_model_id, toneProfiles };
}

export function useHistory() {
  const [query, setQuery] = useState("");
  const [revision, setRevision] = useState(0);
  const [lists, setLists] = useState<Lists>({
    records: [],
    speechModels: [],
    activeSpeechModelId: null,
    toneProfiles: [],
  });
  const [lastLoad, setLastLoad] = useState<{ query: string; error: string | null } | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [purging, whilePurging] = useBusy();
  const { error: actionError, attempt } = useFailure();
  const [isDeleting, whileDeleting] = useBusyKeys();

  useEffect(() => {
    let overtaken = false;
    loadLists(query).then(
      (loaded) => {
        if (overtaken) return;
        setLists(loaded);
        setLastLoad({ query, error: null });
      },
      (failure) => {
        if (!overtaken) setLastLoad({ query, error: errorMessageText(failure) });
      },
    );
    return () => {
      overtaken = true;
    };
  }, [query, revision]);

  const reload = () => setRevision((current) => current + 1);
  // A dictation is stored before its result is announced.
  useCoreEvent("tq://dictation-result", reload);

  const purge = () =>
    attempt(async () => {
      setNotice(null);
      setNotice(`Purged ${await whilePurging(api.purgeExpiredHistory)} expired history record(s).`);
      reload();
    });

  return {
    ...lists,
    query,
    setQuery,
    // A reload of the same query leaves the list in place, and with it the scroll position and the focus.
    loading: lastLoad?.query !== query,
    loadError: lastLoad?.error ?? null,
    actionError,
    notice,
    purging,
    attempt,
    reload,
    purge,
    isDeleting,
    remove: (id: string) =>
      whileDeleting(id, () =>
        attempt(async () => {
          await api.deleteHistoryItem(id);
          setLists((shown) => ({ ...shown, records: shown.records.filter((record) => record.id !== id) }));
          reload();
        }),
      ),
  };
}
