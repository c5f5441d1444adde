#include "tq_mcp/server/database_store.hpp"

#include <map>

#include "tq_storage/rag.hpp"
#include "tq_storage/repos/dictations.hpp"
#include "tq_storage/repos/notetaker.hpp"
#include "tq_storage/repos/personalization.hpp"
#include "tq_storage/repos/settings.hpp"

namespace tq_mcp {
namespace {

using namespace std::chrono_literals;
using namespace tq_storage;
using namespace tq_types;

constexpr std::uint64_t kMaxSessions = 200;

struct RetentionWindow {
  /// Nothing when everything is kept.
  std::optional<tq_base::Timestamp> since;

  bool holds(tq_base::Timestamp time) const { return !since || time >= *since; }
};

/// Nothing when the policy keeps nothing.
TqResult<std::optional<RetentionWindow>> retention_window(Connection& db, const tq_base::Clock& clock) {
  TQ_TRY(const PrivacyPolicyConfig policy, SettingsRepo::get_privacy_policy(db));
  switch (policy.retention_policy) {
    case RetentionPolicy::Forever: return RetentionWindow{};
    case RetentionPolicy::TwentyFourHours: return RetentionWindow{clock.now() - 24h};
    case RetentionPolicy::Ephemeral: break;
  }
  return std::nullopt;
}

auto with_database(const StoragePool& pool, auto body) { return pool.with_conn(body).transform_error(McpError::from); }

/// Runs `list` with the window that applies now, unless nothing may be served.
template <class Item>
McpResult<std::vector<Item>> list_retained(const StoragePool& pool, const tq_base::Clock& clock, auto list) {
  return with_database(pool, [&](Connection& db) -> TqResult<std::vector<Item>> {
    TQ_TRY(const auto window, retention_window(db, clock));
    if (!window) return {};
    return list(db, *window);
  });
}

TqResult<std::vector<NotetakerSession>> sessions_within(Connection& db, const RetentionWindow& window) {
  TQ_TRY(auto sessions, NotetakerRepo::list_sessions(db, kMaxSessions, 0));
  std::erase_if(sessions, [&](const NotetakerSession& session) { return !window.holds(session.started_at); });
  return sessions;
}

TqResult<std::vector<RagCitation>> citations_within(Connection& db, const RetentionWindow& window,
                                                    std::vector<RagCitation> citations) {
  if (!window.since) return citations;
  std::map<tq_base::Uuid, bool> is_kept;
  for (const RagCitation& citation : citations) {
    if (is_kept.contains(citation.session_id)) continue;
    TQ_TRY(const auto session, NotetakerRepo::get_session(db, citation.session_id));
    is_kept[citation.session_id] = session && window.holds(session->started_at);
  }
  std::erase_if(citations, [&](const RagCitation& citation) { return !is_kept[citation.session_id]; });
  return citations;
}

/// Nothing when `stop` came before the commit.
TqResult<std::optional<DictionaryEntry>> store_or_merge(Connection& db, DictionaryEntry entry,
                                                        const std::stop_token& stop) {
  // The write lock comes before the look-up, or an alias that another writer adds in between would be lost.
  TQ_TRY(auto transaction, db.begin_immediate());
  TQ_TRY(auto stored, DictionaryRepo::get_by_term(db, entry.term));
  if (stored) {
    merge_dictionary_entry(*stored, entry);
    entry = std::move(*stored);
  }
  TQ_CHECK(DictionaryRepo::upsert(db, entry));
  // Unless committed, the transaction is rolled back.
  if (stop.stop_requested()) return std::nullopt;
  TQ_CHECK(transaction.commit());
  return entry;
}

}  // namespace

McpResult<std::vector<NotetakerSession>> SqlCipherMcpStore::list_notes() const {
  return list_retained<NotetakerSession>(pool_, clock_, sessions_within);
}

McpResult<std::vector<DictionaryEntry>> SqlCipherMcpStore::list_dictionary() const {
  return with_database(pool_, [](Connection& db) { return DictionaryRepo::list(db); });
}

McpResult<DictionaryEntry> SqlCipherMcpStore::add_dictionary_term(DictionaryEntry entry, const std::stop_token& stop) {
  TQ_TRY(auto stored, with_database(pool_, [&](Connection& db) { return store_or_merge(db, std::move(entry), stop); }));
  if (!stored) return write_stopped();
  return std::move(*stored);
}

McpResult<std::vector<Snippet>> SqlCipherMcpStore::list_snippets() const {
  return with_database(pool_, SnippetsRepo::list);
}

McpResult<std::vector<DictationRecord>> SqlCipherMcpStore::list_recent_history(std::size_t limit) const {
  return list_retained<DictationRecord>(pool_, clock_, [&](Connection& db, const RetentionWindow& window) {
    return DictationsRepo::search(db, {.limit = limit, .from = window.since});
  });
}

McpResult<std::vector<RagCitation>> SqlCipherMcpStore::search_notes(const RagQuery& query,
                                                                    const std::stop_token& stop) const {
  const tq_notetaker::Embedding embedding = embedder_.embed_sync(query.question);
  return list_retained<RagCitation>(pool_, clock_, [&](Connection& db, const RetentionWindow& window) {
    return hybrid_search_citations(db, query, embedding, stop).and_then([&](std::vector<RagCitation> found) {
      return citations_within(db, window, std::move(found));
    });
  });
}

bool SqlCipherMcpStore::scrub_emails() const {
  const auto policy = pool_.with_conn(SettingsRepo::get_privacy_policy);
  return !policy || policy->scrub_emails_in_context;
}

}  // namespace tq_mcp
