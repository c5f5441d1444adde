import type * as T from "@/api";
import { roundToTenth } from "@/lib/format";
import { matchesQuery, splitTrimmed } from "@/lib/text";
import { appendPreviewAudit } from "../simulations/audit";
import { previewId } from "../simulations/digest";
import { countWords } from "../simulations/pipeline";
import { changeState, loadPreviewState, type PreviewState } from "../state";

const CREDENTIAL_MARKER = /sk-ant-|sk-proj-|ghp_|AKIA|-----BEGIN [A-Z ]*PRIVATE KEY/i;

function upsert<Item extends { id: string }>(list: Item[], item: Item): Item[] {
  const index = list.findIndex(({ id }) => id === item.id);
  return index < 0 ? [item, ...list] : list.with(index, item);
}

const without = <Item extends { id: string }>(list: Item[], id: string) => list.filter((item) => item.id !== id);

/** Appends the items whose `key` the list does not hold yet, and counts them. */
function appendNew<Item>(list: Item[], items: Item[], key: keyof Item): number {
  const before = list.length;
  for (const item of items) if (!list.some((known) => known[key] === item[key])) list.push(item);
  return list.length - before;
}

function analyzeStyle({ name, app_category, samples }: T.ImportWritingStyleInput): T.WritingStyleProfile {
  const text = samples.join(" ");
  const sentences = splitTrimmed(text, /[.!?]+/).length;
  const average = sentences > 0 ? roundToTenth(countWords(text) / sentences) : 12;
  const contractions = /\w'(?:t|s|re|ve|ll|d|m)\b/i.test(text);
  return {
    id: previewId(`style-${name}-${Date.now()}`),
    name,
    app_category,
    avg_sentence_words: average,
    uses_contractions: contractions,
    greeting_style: /\b(?:hi|hey|hello)\b/i.test(text) ? "Hi <Name>," : null,
    signoff_style: /\b(?:best|thanks|cheers)\b/i.test(text) ? "Best," : null,
    style_summary_prompt:
      `Avg ${average} words/sentence; contractions=${contractions ? "yes" : "no"}; ` +
      `imported from ${samples.length} local sample(s).`,
    sample_count: samples.length,
    updated_at: new Date().toISOString(),
  };
}

function exportBundle(state: PreviewState, name: string): T.TeamBundle {
  const bundle_name = name.trim() || "Tarnwick Team Bundle";
  const { tone_profiles, dictionary, snippets, writing_styles } = state;
  appendPreviewAudit(
    state,
    "team_bundle_exported",
    "desktop_user",
    `bundle=${bundle_name} entries=${dictionary.length}`,
  );
  return {
    schema_version: 1,
    bundle_name,
    exported_at: new Date().toISOString(),
    tone_profiles,
    dictionary_entries: dictionary,
    snippets,
    writing_styles,
  };
}

function importBundle(state: PreviewState, bundle: T.TeamBundle): T.ImportBundleResult {
  if (CREDENTIAL_MARKER.test(JSON.stringify(bundle))) {
    throw new Error("TeamBundle rejected: contains forbidden credential-like marker");
  }
  const terms = bundle.dictionary_entries.map((entry) => ({ ...entry, source: "imported_team_bundle" as const }));
  const imported =
    appendNew(state.dictionary, terms, "term") +
    appendNew(state.snippets, bundle.snippets, "trigger_phrase") +
    appendNew(state.tone_profiles, bundle.tone_profiles, "id");
  appendPreviewAudit(
    state,
    "team_bundle_imported",
    "desktop_user",
    `bundle=${bundle.bundle_name} imported=${imported}`,
  );
  return { imported_entries: imported };
}

export const personalizationCommands = {
  listDictionary: (query: string | null) =>
    loadPreviewState().dictionary.filter((entry) => matchesQuery(query, [entry.term, ...entry.spoken_aliases])),
  upsertDictionaryEntry: (entry: T.DictionaryEntry) =>
    changeState((state) => (state.dictionary = upsert(state.dictionary, entry))),
  deleteDictionaryEntry: (id: string) => changeState((state) => (state.dictionary = without(state.dictionary, id))),
  listSnippets: () => loadPreviewState().snippets,
  upsertSnippet: (snippet: T.Snippet) => changeState((state) => (state.snippets = upsert(state.snippets, snippet))),
  deleteSnippet: (id: string) => changeState((state) => (state.snippets = without(state.snippets, id))),
  listToneProfiles: () => loadPreviewState().tone_profiles,
  upsertToneProfile: (profile: T.ToneProfileDto) =>
    changeState((state) => (state.tone_profiles = upsert(state.tone_profiles, profile))),
  listWritingStyles: () => loadPreviewState().writing_styles,
  exportTeamBundle: (name: string) => changeState((state) => exportBundle(state, name)),
  importTeamBundle: (bundle: T.TeamBundle) => changeState((state) => importBundle(state, bundle)),

  importWritingStyle(input: T.ImportWritingStyleInput) {
    const profile = analyzeStyle(input);
    changeState((state) => state.writing_styles.unshift(profile));
    return profile;
  },
};
