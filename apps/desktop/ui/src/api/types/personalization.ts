import type { AppCategory } from "./privacy";

export interface DictionaryEntry {
  id: string;
  term: string;
  spoken_aliases: string[];
  case_sensitive: boolean;
  source: "manual" | "auto_learned_from_edit" | "developer_ast_symbol" | "imported_team_bundle";
  frequency: number;
  created_at: string;
}

export interface Snippet {
  id: string;
  trigger_phrase: string;
  expansion_template: string;
  enabled: boolean;
  usage_count: number;
  updated_at: string;
}

export interface ToneProfileDto {
  id: string;
  name: string;
  app_category: AppCategory;
  formality: "casual" | "neutral" | "formal" | "technical";
  casing: "standard" | "sentence_case" | "lowercase";
  allow_emojis: boolean;
  custom_instructions: string;
  drop_trailing_period: boolean | null;
}

export interface WritingStyleProfile {
  id: string;
  name: string;
  app_category: AppCategory;
  avg_sentence_words: number;
  uses_contractions: boolean;
  greeting_style: string | null;
  signoff_style: string | null;
  style_summary_prompt: string;
  sample_count: number;
  updated_at: string;
}

export interface ImportWritingStyleInput {
  name: string;
  app_category: AppCategory;
  samples: string[];
}

export interface TeamBundle {
  schema_version: number;
  bundle_name: string;
  exported_at: string;
  tone_profiles: ToneProfileDto[];
  dictionary_entries: DictionaryEntry[];
  snippets: Snippet[];
  writing_styles: WritingStyleProfile[];
}

export interface ImportBundleResult {
  imported_entries: number;
}
