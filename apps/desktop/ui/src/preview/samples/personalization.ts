import type { DictionaryEntry, Snippet, ToneProfileDto, WritingStyleProfile } from "@/api";
import { previewId } from "../simulations/digest";

const CREATED = "2026-12-01T18:30:00Z";

function term(
  seed: string,
  term: string,
  spoken_aliases: string[],
  source: DictionaryEntry["source"],
  frequency: number,
): DictionaryEntry {
  return { id: previewId(seed), term, spoken_aliases, case_sensitive: true, source, frequency, created_at: CREATED };
}

function snippet(seed: string, trigger_phrase: string, expansion_template: string, usage_count: number): Snippet {
  return { id: previewId(seed), trigger_phrase, expansion_template, enabled: true, usage_count, updated_at: CREATED };
}

function tone(
  seed: string,
  name: string,
  app_category: ToneProfileDto["app_category"],
  formality: ToneProfileDto["formality"],
  custom_instructions: string,
): ToneProfileDto {
  const chat = app_category === "work_chat";
  const switches = { allow_emojis: chat, drop_trailing_period: chat };
  return { id: previewId(seed), name, app_category, formality, casing: "standard", custom_instructions, ...switches };
}

function sampleStyles(): WritingStyleProfile[] {
  const shared = { uses_contractions: true, updated_at: CREATED };
  return [
    {
      ...shared,
      id: previewId("style-email"),
      name: "Robin's Email Style",
      app_category: "email",
      avg_sentence_words: 14.5,
      greeting_style: "Hi <Name>,",
      signoff_style: "Best,",
      style_summary_prompt: "Warm and direct. Opens with the point and closes with one clear request.",
      sample_count: 6,
    },
    {
      ...shared,
      id: previewId("style-chat"),
      name: "Robin's Chat Style",
      app_category: "work_chat",
      avg_sentence_words: 9.2,
      greeting_style: null,
      signoff_style: null,
      style_summary_prompt: "Short, friendly sentences with no greeting or sign-off.",
      sample_count: 12,
    },
  ];
}

export function samplePersonalization() {
  return {
    dictionary: [
      term("dict-1", "Tarnwick", ["tarn wick", "turn wick"], "manual", 42),
      term("dict-2", "SQLCipher", ["sequel cipher", "sql cipher"], "manual", 19),
      term("dict-3", "AudioHardwareCreateProcessTap", ["create process tap"], "developer_ast_symbol", 7),
      term("dict-4", "evaluate_context_guard", ["evaluate context guard"], "auto_learned_from_edit", 11),
    ],
    snippets: [
      snippet("snip-1", "daily standup header", "## Standup — {{date}}\n- Yesterday:\n- Today:\n- Blockers:", 14),
      snippet("snip-2", "review selection note", "Reviewing snippet ({{datetime}}):\n```\n{{selection}}\n```", 6),
      snippet("snip-3", "paste clipboard log", "Reference captured at {{time}}: {{clipboard}}", 9),
    ],
    tone_profiles: [
      tone("tone-work-chat", "Slack / Work Chat", "work_chat", "casual", "Keep it short and friendly."),
      tone("tone-email", "Executive Email", "email", "formal", "Write complete, courteous sentences."),
      tone("tone-code", "IDE & Developer Mode", "code_ide", "technical", "Leave identifiers exactly as they are."),
      tone("tone-docs", "Docs & Notes", "docs_notes", "neutral", "Prefer plain words and short paragraphs."),
    ],
    writing_styles: sampleStyles(),
  };
}
