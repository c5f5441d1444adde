#pragma once

namespace tq_storage {

/// Users' databases hold this: a change is a new migration, never an edit here.
inline constexpr const char* kSchemaV1 = R"sql(
CREATE TABLE IF NOT EXISTS dictations (
  id TEXT PRIMARY KEY,
  created_at TEXT NOT NULL,
  created_at_epoch_ms INTEGER NOT NULL,
  mode TEXT NOT NULL,
  app_bundle_id TEXT NOT NULL,
  app_category TEXT NOT NULL,
  guard_decision_json TEXT NOT NULL,
  raw_transcript TEXT NOT NULL,
  final_text TEXT NOT NULL,
  detected_language TEXT,
  audio_duration_ms INTEGER NOT NULL,
  total_latency_ms INTEGER NOT NULL,
  word_count INTEGER NOT NULL,
  fillers_removed INTEGER NOT NULL,
  audio_asset_path TEXT,
  stt_provider_id TEXT NOT NULL,
  llm_provider_id TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_dictations_created_epoch ON dictations (created_at_epoch_ms DESC);
CREATE INDEX IF NOT EXISTS idx_dictations_app_category ON dictations (app_category);

CREATE TABLE IF NOT EXISTS dictation_audio (
  id TEXT PRIMARY KEY,
  dictation_id TEXT NOT NULL UNIQUE REFERENCES dictations(id) ON DELETE CASCADE,
  encrypted_file_path TEXT NOT NULL,
  size_bytes INTEGER NOT NULL,
  sample_rate_hz INTEGER NOT NULL DEFAULT 16000,
  channels INTEGER NOT NULL DEFAULT 1,
  duration_ms INTEGER NOT NULL,
  sha256_hex TEXT NOT NULL,
  encryption_scheme TEXT NOT NULL,
  created_at TEXT NOT NULL,
  created_at_epoch_ms INTEGER NOT NULL,
  last_accessed_at TEXT NOT NULL,
  last_accessed_epoch_ms INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_dictation_audio_accessed
  ON dictation_audio (last_accessed_epoch_ms ASC, created_at_epoch_ms ASC);

CREATE TABLE IF NOT EXISTS tone_profiles (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  app_category TEXT NOT NULL,
  formality TEXT NOT NULL,
  casing TEXT NOT NULL,
  allow_emojis INTEGER NOT NULL,
  custom_instructions TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_tone_profiles_category ON tone_profiles (app_category);

CREATE TABLE IF NOT EXISTS dictionary_entries (
  id TEXT PRIMARY KEY,
  term TEXT NOT NULL UNIQUE,
  spoken_aliases_json TEXT NOT NULL,
  case_sensitive INTEGER NOT NULL,
  source TEXT NOT NULL,
  frequency INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_dictionary_entries_frequency ON dictionary_entries (frequency DESC);

CREATE TABLE IF NOT EXISTS snippets (
  id TEXT PRIMARY KEY,
  trigger_phrase TEXT NOT NULL,
  expansion_template TEXT NOT NULL,
  enabled INTEGER NOT NULL,
  usage_count INTEGER NOT NULL DEFAULT 0,
  updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_snippets_trigger_lower ON snippets (LOWER(trigger_phrase));

CREATE TABLE IF NOT EXISTS writing_style_profiles (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  app_category TEXT NOT NULL,
  avg_sentence_words REAL NOT NULL,
  uses_contractions INTEGER NOT NULL,
  greeting_style TEXT,
  signoff_style TEXT,
  style_summary_prompt TEXT NOT NULL,
  sample_count INTEGER NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_writing_style_category ON writing_style_profiles (app_category);

CREATE TABLE IF NOT EXISTS notetaker_sessions (
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL,
  started_at TEXT NOT NULL,
  started_at_epoch_ms INTEGER NOT NULL,
  ended_at TEXT,
  tapped_process_name TEXT,
  summary_markdown TEXT,
  action_items_json TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_notetaker_sessions_started ON notetaker_sessions (started_at_epoch_ms DESC);

CREATE TABLE IF NOT EXISTS notetaker_segments (
  id TEXT PRIMARY KEY,
  session_id TEXT NOT NULL REFERENCES notetaker_sessions(id) ON DELETE CASCADE,
  speaker_id TEXT NOT NULL,
  speaker_display_name TEXT NOT NULL,
  speaker_is_local_user INTEGER NOT NULL,
  source TEXT NOT NULL,
  start_ms INTEGER NOT NULL,
  end_ms INTEGER NOT NULL,
  text TEXT NOT NULL,
  confidence REAL,
  created_at_epoch_ms INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_notetaker_segments_session_time ON notetaker_segments (session_id, start_ms ASC);

CREATE VIRTUAL TABLE IF NOT EXISTS notetaker_fts USING fts5(
  segment_id UNINDEXED,
  session_id UNINDEXED,
  speaker_name,
  text,
  tokenize = 'unicode61'
);

CREATE VIRTUAL TABLE IF NOT EXISTS notetaker_vec USING vec0(
  segment_id TEXT PRIMARY KEY,
  session_id TEXT partition key,
  embedding float[384] distance_metric=cosine
);

CREATE TABLE IF NOT EXISTS audit_events (
  sequence INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  timestamp TEXT NOT NULL,
  action TEXT NOT NULL,
  actor TEXT NOT NULL,
  metadata_summary TEXT NOT NULL,
  prev_hash TEXT NOT NULL,
  event_hash TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS analytics_daily (
  date TEXT PRIMARY KEY,
  dictation_count INTEGER NOT NULL,
  total_words INTEGER NOT NULL,
  total_audio_ms INTEGER NOT NULL,
  fillers_removed INTEGER NOT NULL,
  words_by_category_json TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS app_settings (
  key TEXT PRIMARY KEY,
  value_json TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
)sql";

}  // namespace tq_storage
