#include <algorithm>
#include <random>

#include "peer.hpp"
#include "tq_base/clock.hpp"
#include "tq_notetaker/embedding.hpp"
#include "tq_security/db_key.hpp"
#include "tq_security/sealed_vault.hpp"
#include "tq_storage/encrypted_db.hpp"
#include "tq_storage/rag.hpp"
#include "tq_storage/repos/notetaker.hpp"
#include "tq_test/bench.hpp"

namespace tarnwick_mcp {
namespace {

using tq_base::Uuid;
using tq_storage::Blob;
using tq_storage::Connection;

/// A database with its key in the vault, as the application leaves them.
struct Installation {
  tq_base::Command server() const { return server_command({"--db-path", path}); }

  const tq_test::TempDir dir;
  const std::filesystem::path path = dir / "quelvo.db";
  const tq_types::EphemeralSecret key = must(tq_security::generate_or_load_db_key(
      *must(tq_security::LocalSealedVault::open(dir / tq_security::kVaultFileName))));
  const tq_storage::StoragePool pool = must(tq_storage::EncryptedDb::open(path, key)).pool;
};

/// In turns, so that the machine's load falls on both alike.
tq_test::Measurement compare(std::string what, const std::function<void()>& ours, const std::function<void()>& theirs) {
  constexpr std::size_t kRounds = 7;
  std::vector<double> our_times, their_times;
  for (std::size_t round = 0; round < kRounds; ++round) {
    our_times.push_back(tq_test::median_ms(1, ours));
    their_times.push_back(tq_test::median_ms(1, theirs));
  }
  std::ranges::sort(our_times);
  std::ranges::sort(their_times);
  return {.what = std::move(what),
          .figure = our_times[kRounds / 2],
          .reference = their_times[kRounds / 2],
          .target = tq_test::at_most_times_reference(1.3)};
}

Blob embedded(std::string_view text) {
  return {must(tq_storage::embedding_to_le_bytes(tq_notetaker::DeterministicEmbedder().embed_sync(text)))};
}

void add_meeting(Connection& db, std::size_t segments, std::mt19937& random) {
  tq_types::NotetakerSession session{
      .id = Uuid::random(), .title = "Planning", .started_at = tq_base::system_clock().now()};
  while (session.segments.size() < segments) {
    std::string text;
    for (int word = 0; word < 12; ++word) text += std::format("word{} ", random() % 2000);
    session.segments.push_back({.id = Uuid::random(), .speaker = {.display_name = "Ana"}, .text = text});
  }
  must(tq_storage::NotetakerRepo::upsert_session(db, session));
  auto transaction = must(db.begin_immediate());
  for (const auto& segment : session.segments) {
    must(db.execute("INSERT INTO notetaker_vec (segment_id, session_id, embedding) VALUES (?1, ?2, ?3)",
                    {segment.id, session.id, embedded(segment.text)}));
  }
  must(transaction.commit());
}

/// A client that shakes hands, or one of the revision without a handshake, whose every request says its version.
enum class Era { Legacy, Modern };

/// From the start of the program to the answer to its first request.
tq_test::Measurement start_up(std::string what, std::string_view first_request) {
  const Installation installed;
  const std::string sql = std::format("PRAGMA key = '{}'; SELECT count(*) FROM sqlite_master;", installed.key.expose());
  return compare(
      std::move(what), [&] { Peer(installed.server()).ask(std::string(first_request)); },
      [&] {
        const auto ran = must(tq_base::run_process({"sqlcipher", {installed.path}}, {.input = sql}));
        if (!ran.status.success()) tq_test::abandon(ran.errors);
      });
}

TQ_BENCHMARK(McpServerStart) {
  return start_up("tarnwick-mcp, start to the answer to initialize", initialize_request());
}

TQ_BENCHMARK(McpServerStartModern) {
  return start_up("tarnwick-mcp, start to the answer to server/discover (2026-07-28)",
                  modern_request("server/discover"));
}

/// 50 meetings of 1000 segments, and a server over them that has shaken hands, or that is asked in the newer way.
struct SearchedHistory {
  explicit SearchedHistory(Era era = Era::Legacy) : era(era) {
    std::mt19937 random(1);
    for (int meeting = 0; meeting < 50; ++meeting) add_meeting(*db, 1000, random);
    if (era == Era::Legacy) server.ask(initialize_request());
  }

  void search(std::string_view question) {
    const std::string call = std::format(R"("name":"search_notes","arguments":{{"query":{}}})", Json(question).dump());
    const Json answer =
        server.ask(era == Era::Legacy ? request("tools/call", '{' + call + '}') : modern_request("tools/call", call));
    if (!answer.dump().contains("excerpt")) tq_test::abandon(answer.dump().substr(0, 500));
  }

  const Era era;
  const Installation installed;
  tq_storage::PooledConnection db = must(installed.pool.get());
  Peer server{installed.server()};
};

tq_test::Measurement search_against_sql(Era era, std::string what) {
  SearchedHistory history(era);
  constexpr std::string_view kQuestion = "word7 word70 word700";
  const auto plain_sql = [&, embedding = embedded(kQuestion)] {
    must(history.db->query(
        "SELECT segment_id, distance FROM notetaker_vec WHERE embedding MATCH ?1 AND k = 20 ORDER BY distance",
        {embedding}, tq_storage::first_column<std::string>));
    must(
        history.db->query("SELECT segment_id, bm25(notetaker_fts) AS bm25_rank FROM notetaker_fts "
                          "WHERE notetaker_fts MATCH ?1 ORDER BY bm25_rank LIMIT 20",
                          {tq_storage::sanitize_fts5_query(kQuestion)}, tq_storage::first_column<std::string>));
  };
  return compare(std::move(what), [&] { history.search(kQuestion); }, plain_sql);
}

TQ_BENCHMARK(McpServerSearch) {
  return search_against_sql(Era::Legacy, "tarnwick-mcp, search_notes over 50,000 segments");
}

TQ_BENCHMARK(McpServerSearchModern) {
  return search_against_sql(Era::Modern, "tarnwick-mcp, search_notes over 50,000 segments (2026-07-28)");
}

/// A pasted document, cut to the most that a question may hold (many words, most of them asked again), against the
/// question of three words.
TQ_BENCHMARK(McpServerLargestSearch) {
  SearchedHistory history;
  std::string question;
  for (int word = 0; question.size() < 4096; ++word) question += std::format("word{} ", word % 300);
  question.resize(4096);
  return compare(
      "tarnwick-mcp, search_notes of 4096 characters over 50,000 segments", [&] { history.search(question); },
      [&] { history.search("word7 word70 word700"); });
}

}  // namespace
}  // namespace tarnwick_mcp
