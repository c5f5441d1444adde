import type { DictionaryEntry, RunDictationInput, RunDictationResult, ToneProfileDto } from "@/api";
import { splitTrimmed } from "@/lib/text";
import type { PreviewState } from "../state";

interface CleanUp {
  cleaned: string;
  fillersRemoved: number;
  selfCorrections: number;
  dictReplacements: number;
  devResolved: string[];
  tier: RunDictationResult["tier_used"];
}

type Rule = readonly [pattern: RegExp, replacement: string];

const FILLER_RULES: Rule[] = [
  [/\b(?:um+|uh+|er+|erm+|ah+|hmm+)\b[,.]?/gi, ""],
  [/,\s*(?:you know|i mean|like|basically)\s*,/gi, ","],
];

const SELF_CORRECTION_RULES: Rule[] = [
  [/(?:\S+\s+){1,2}actually make it\b\s*/gi, ""],
  [/\S+\s+no wait\b\s*/gi, ""],
];

export const countWords = (text: string) => splitTrimmed(text, /\s+/).length;

export const withEndPunctuation = (text: string) => (text === "" || /[.!?]$/.test(text) ? text : `${text}.`);

function applyRules(text: string, rules: Rule[]) {
  let count = 0;
  for (const [pattern, replacement] of rules) {
    text = text.replace(pattern, () => {
      count++;
      return replacement;
    });
  }
  return { text, count };
}

function dictionaryRules(dictionary: DictionaryEntry[]): Rule[] {
  const wholeWord = (alias: string) => new RegExp(`\\b${alias.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}\\b`, "gi");
  return dictionary.flatMap((entry) =>
    entry.spoken_aliases.filter(Boolean).map((alias): Rule => [wholeWord(alias), entry.term]),
  );
}

function expandTemplate(template: string, selection: string): string {
  const now = new Date();
  const variables: Record<string, string> = {
    date: now.toISOString().slice(0, 10),
    time: now.toTimeString().slice(0, 5),
    datetime: now.toISOString().slice(0, 16).replace("T", " "),
    clipboard: "[Clipboard Guard: OK]",
    selection,
  };
  return template.replace(/\{\{(date|time|datetime|clipboard|selection)\}\}/g, (_, name: string) => variables[name]!);
}

function resolveFileReferences(text: string, files: string[]) {
  const references: string[] = [];
  text = text.replace(/\bat\s+([\w\s]+?)\s+(rs|tsx|ts|py)\b/gi, (_, words: string, extension: string) => {
    const name = `${words.trim().replace(/\s+/g, "_")}.${extension}`.toLowerCase();
    const reference = files.find((file) => file.toLowerCase().includes(name)) ?? `@${name}`;
    references.push(reference);
    return reference;
  });
  return { text, references };
}

function structureNotes(text: string): string {
  const parts = splitTrimmed(text, /(?<=[.!?])\s+|,\s*and\s+then\b/i);
  if (parts.length <= 1) return text;
  return ["## Structured Notes", ...parts.map((part) => `- ${part.replace(/\.$/, "")}`)].join("\n");
}

function applyMode(text: string, input: RunDictationInput, profiles: ToneProfileDto[]): string {
  if (input.mode === "command" && input.selected_text) {
    return `[Command applied: "${text}"]\n${input.selected_text.trim()}`;
  }
  if (input.mode === "scribe") return structureNotes(text);
  const category = input.app_category ?? "unknown";
  const profile = profiles.find((candidate) => candidate.app_category === category);
  const dropPeriod = profile?.drop_trailing_period ?? (category === "work_chat" || category === "social");
  return dropPeriod ? text.replace(/\.$/, "") : withEndPunctuation(text);
}

/** Counts a use of the snippet that answers the transcript, if one does. */
export function runPreviewPipeline(input: RunDictationInput, state: PreviewState): CleanUp {
  const spoken = input.raw_transcript.trim();
  const snippet = state.snippets.find(
    (candidate) => candidate.enabled && candidate.trigger_phrase.toLowerCase() === spoken.toLowerCase(),
  );
  if (snippet) {
    snippet.usage_count++;
    const cleaned = expandTemplate(snippet.expansion_template, input.selected_text ?? "");
    return {
      cleaned,
      fillersRemoved: 0,
      selfCorrections: 0,
      dictReplacements: 0,
      devResolved: [],
      tier: "deterministic",
    };
  }

  const fillers = applyRules(spoken, FILLER_RULES);
  const corrections = applyRules(fillers.text, SELF_CORRECTION_RULES);
  const terms = applyRules(corrections.text, dictionaryRules(state.dictionary));
  const files =
    input.mode === "developer" && state.workspace_index
      ? resolveFileReferences(terms.text, state.workspace_index.sample_files)
      : { text: terms.text, references: [] };
  const sentence = files.text
    .replace(/\s+/g, " ")
    .trim()
    .replace(/^./, (first) => first.toUpperCase());
  const cleaned = applyMode(sentence, input, state.tone_profiles);
  const fast = ["dictate", "whisper"].includes(input.mode) && countWords(cleaned) < 25 && !input.language?.translate_to;
  return {
    cleaned,
    fillersRemoved: fillers.count,
    selfCorrections: corrections.count,
    dictReplacements: terms.count,
    devResolved: files.references,
    tier: fast ? "fast" : "deep",
  };
}
