#include "tq_storage/repos/analytics.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <ranges>
#include <set>

namespace tq_storage {
namespace {

using std::chrono::days;
using tq_base::Date;
using tq_types::AppCategory;

constexpr double kTypedWordsPerMinute = 45;

struct Usage {
  std::uint64_t dictation_count = 0;
  std::uint64_t total_words = 0;
  std::uint64_t total_audio_ms = 0;
  std::uint64_t fillers_removed = 0;
  std::map<AppCategory, std::uint64_t> words_by_category;

  void add(const Usage& more) {
    dictation_count += more.dictation_count;
    total_words += more.total_words;
    total_audio_ms += more.total_audio_ms;
    fillers_removed += more.fillers_removed;
    for (const auto& [category, words] : more.words_by_category) words_by_category[category] += words;
  }
};

struct DailyRow {
  Date date;
  Usage usage;
};

Usage usage_of(const tq_types::DictationRecord& record) {
  return {.dictation_count = 1,
          .total_words = record.word_count,
          .total_audio_ms = record.audio_duration_ms,
          .fillers_removed = record.fillers_removed,
          .words_by_category = {{record.app_category, record.word_count}}};
}

std::string select_days(std::string_view clauses) {
  return "SELECT date, dictation_count, total_words, total_audio_ms, fillers_removed, words_by_category_json "
         "FROM analytics_daily " +
         std::string(clauses);
}

TqResult<DailyRow> row_to_day(const Row& row) {
  std::string key;
  Usage usage;
  TQ_CHECK(row.read(key, usage.dictation_count, usage.total_words, usage.total_audio_ms, usage.fillers_removed,
                    JsonColumn{usage.words_by_category}));
  if (const auto date = tq_base::parse_date(key)) return DailyRow{*date, std::move(usage)};
  return tq_types::fail(TqError::Storage, "invalid stored analytics date '" + key + "': expected YYYY-MM-DD");
}

TqResult<DailyRow> load_day(Connection& db, Date date) {
  TQ_TRY(const auto day, db.query_optional(select_days("WHERE date = ?1"), {tq_base::format_date(date)}, row_to_day));
  return day.value_or(DailyRow{.date = date});
}

TqResult<std::vector<DailyRow>> load_all_daily_rows(Connection& db) {
  return db.query(select_days("ORDER BY date ASC"), {}, row_to_day);
}

TqResult<void> store_day(Connection& db, const DailyRow& day) {
  constexpr std::string_view kSql = R"(
      INSERT INTO analytics_daily (date, dictation_count, total_words, total_audio_ms, fillers_removed,
                                   words_by_category_json)
      VALUES (?1, ?2, ?3, ?4, ?5, ?6)
      ON CONFLICT(date) DO UPDATE SET dictation_count = ?2, total_words = ?3, total_audio_ms = ?4, fillers_removed = ?5,
                                      words_by_category_json = ?6)";
  const Usage& usage = day.usage;
  return db.execute(kSql, {tq_base::format_date(day.date), usage.dictation_count, usage.total_words,
                           usage.total_audio_ms, usage.fillers_removed, to_json(usage.words_by_category)});
}

float average_wpm(const Usage& usage) {
  if (usage.total_audio_ms == 0) return 0;
  const double minutes = static_cast<double>(usage.total_audio_ms) / 60'000;
  return static_cast<float>(static_cast<double>(usage.total_words) / minutes);
}

/// The time to type the words, less the time that it took to speak them.
std::uint64_t time_saved_seconds(const Usage& usage) {
  const double typing = static_cast<double>(usage.total_words) / kTypedWordsPerMinute * 60;
  const double speaking = static_cast<double>(usage.total_audio_ms) / 1000;
  return static_cast<std::uint64_t>(std::llround(std::max(typing - speaking, 0.0)));
}

std::uint32_t longest_streak(const std::set<Date>& active_days) {
  std::uint32_t longest = 0, run = 0;
  for (const Date day : active_days) {
    run = active_days.contains(day - days(1)) ? run + 1 : 1;
    longest = std::max(longest, run);
  }
  return longest;
}

std::uint32_t current_streak(const std::set<Date>& active_days, Date today) {
  std::uint32_t run = 0;
  for (Date day = active_days.contains(today) ? today : today - days(1); active_days.contains(day); --day) ++run;
  return run;
}

std::vector<std::pair<AppCategory, std::uint64_t>> most_words_first(const Usage& usage) {
  std::vector<std::pair<AppCategory, std::uint64_t>> words(std::from_range, usage.words_by_category);
  std::ranges::stable_sort(words, std::greater(), [](const auto& entry) { return entry.second; });
  return words;
}

std::vector<tq_types::DailyUsage> newest_days(const std::vector<DailyRow>& rows, std::size_t count) {
  std::vector<tq_types::DailyUsage> newest;
  for (const auto& [date, usage] : std::views::reverse(rows)) {
    if (newest.size() == count) break;
    newest.push_back({.date = date,
                      .dictation_count = static_cast<std::uint32_t>(usage.dictation_count),
                      .total_words = usage.total_words,
                      .total_audio_ms = usage.total_audio_ms,
                      .fillers_removed = usage.fillers_removed,
                      .average_wpm = average_wpm(usage)});
  }
  return newest;
}

}  // namespace

TqResult<void> AnalyticsRepo::record_dictation(Connection& db, const tq_types::DictationRecord& record) {
  TQ_TRY(auto transaction, db.begin_immediate());
  TQ_TRY(DailyRow day, load_day(db, record.created_at.utc_date()));
  day.usage.add(usage_of(record));
  TQ_CHECK(store_day(db, day));
  return transaction.commit();
}

TqResult<tq_types::AnalyticsSnapshot> AnalyticsRepo::compute_analytics_snapshot(Connection& db, Date today,
                                                                                std::size_t recent_days) {
  TQ_TRY(const auto rows, load_all_daily_rows(db));
  Usage total;
  std::set<Date> active_days;
  for (const auto& [date, usage] : rows) {
    total.add(usage);
    if (usage.dictation_count > 0) active_days.insert(date);
  }
  return tq_types::AnalyticsSnapshot{.total_dictations = total.dictation_count,
                                     .total_words = total.total_words,
                                     .average_wpm = average_wpm(total),
                                     .time_saved_seconds = time_saved_seconds(total),
                                     .current_streak_days = current_streak(active_days, today),
                                     .longest_streak_days = longest_streak(active_days),
                                     .fillers_eliminated = total.fillers_removed,
                                     .words_by_category = most_words_first(total),
                                     .recent_days = newest_days(rows, recent_days)};
}

}  // namespace tq_storage
