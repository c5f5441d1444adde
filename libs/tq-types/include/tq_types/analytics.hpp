#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tq_types/security.hpp"

namespace tq_types {

/// The dictations of one UTC day.
struct DailyUsage {
  tq_base::Date date;
  std::uint32_t dictation_count = 0;
  std::uint64_t total_words = 0;
  std::uint64_t total_audio_ms = 0;
  std::uint64_t fillers_removed = 0;
  float average_wpm = 0;

  bool operator==(const DailyUsage&) const = default;
  TQ_JSON_RECORD(DailyUsage, date, dictation_count, total_words, total_audio_ms, fillers_removed, average_wpm)
};

/// The dashboard's figures, over all stored days.
struct AnalyticsSnapshot {
  std::uint64_t total_dictations = 0;
  std::uint64_t total_words = 0;
  float average_wpm = 0;
  std::uint64_t time_saved_seconds = 0;
  std::uint32_t current_streak_days = 0;
  std::uint32_t longest_streak_days = 0;
  std::uint64_t fillers_eliminated = 0;
  std::vector<std::pair<AppCategory, std::uint64_t>> words_by_category;
  std::vector<DailyUsage> recent_days;

  TQ_JSON_RECORD(AnalyticsSnapshot, total_dictations, total_words, average_wpm, time_saved_seconds, current_streak_days,
                 longest_streak_days, fillers_eliminated, words_by_category, recent_days)
};

}  // namespace tq_types
