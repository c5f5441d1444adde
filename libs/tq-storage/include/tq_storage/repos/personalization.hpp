#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tq_storage/connection.hpp"
#include "tq_types/personalization.hpp"

// Each operation is one statement. A flag tells whether the id was there. Names sort byte by byte.
namespace tq_storage {

struct SnippetsRepo {
  /// By trigger phrase.
  static TqResult<std::vector<tq_types::Snippet>> list(Connection& db);
  /// Most used first.
  static TqResult<std::vector<tq_types::Snippet>> list_enabled(Connection& db);
  static TqResult<void> upsert(Connection& db, const tq_types::Snippet& snippet);
  static TqResult<bool> increment_usage(Connection& db, const tq_base::Uuid& id);
  static TqResult<bool> remove(Connection& db, const tq_base::Uuid& id);
};

/// Lists come most frequent first.
struct DictionaryRepo {
  static TqResult<std::vector<tq_types::DictionaryEntry>> list(Connection& db,
                                                               std::optional<std::uint64_t> limit = std::nullopt);
  /// Finds plain text, in any case, in the term or in the JSON text of the aliases.
  static TqResult<std::vector<tq_types::DictionaryEntry>> search(Connection& db, std::string_view query,
                                                                 std::uint64_t limit);
  /// Case matters.
  static TqResult<std::optional<tq_types::DictionaryEntry>> get_by_term(Connection& db, std::string_view term);
  /// The key is the exact term: a stored one keeps its id, its creation time and the larger frequency. A stored id
  /// with a new term is an error.
  static TqResult<void> upsert(Connection& db, const tq_types::DictionaryEntry& entry);
  static TqResult<bool> remove(Connection& db, const tq_base::Uuid& id);
};

/// Lists come by name.
struct ToneProfilesRepo {
  static TqResult<std::vector<tq_types::ToneProfile>> list(Connection& db);
  static TqResult<std::vector<tq_types::ToneProfile>> list_by_category(Connection& db, tq_types::AppCategory category);
  static TqResult<std::optional<tq_types::ToneProfile>> get(Connection& db, const tq_base::Uuid& id);
  static TqResult<void> upsert(Connection& db, const tq_types::ToneProfile& profile);
};

struct WritingStylesRepo {
  /// By name.
  static TqResult<std::vector<tq_types::WritingStyleProfile>> list(Connection& db);
  /// The category's newest.
  static TqResult<std::optional<tq_types::WritingStyleProfile>> get_by_category(Connection& db,
                                                                                tq_types::AppCategory category);
  static TqResult<void> upsert(Connection& db, const tq_types::WritingStyleProfile& profile);
};

}  // namespace tq_storage
