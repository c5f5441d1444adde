#include "tq_types/audit.hpp"

#include "tq_test/check.hpp"

namespace tq_types {
namespace {

using namespace std::chrono_literals;
using tq_test::must;
using Chain = std::vector<AuditEvent>;

Chain chain_of(std::uint64_t length) {
  Chain chain;
  for (std::uint64_t sequence = 0; sequence < length; ++sequence) {
    AuditEvent event{.id = tq_base::Uuid::random(), .sequence = sequence, .actor = "ab", .metadata_summary = "c"};
    event.prev_hash = chain.empty() ? std::string(kGenesisHash) : chain.back().event_hash;
    event.event_hash = compute_audit_hash(event);
    chain.push_back(event);
  }
  return chain;
}

TEST(AuditHash, MatchesTheValueThatSha256sumGivesForTheSameBytes) {
  const AuditEvent event{.id = must(tq_base::Uuid::parse("67e55044-10b1-426f-9247-bb680e5fe0c8")),
                         .sequence = 1,
                         .timestamp = must(tq_base::Timestamp::parse("2026-03-01T12:00:00.12Z")),
                         .action = AuditAction::ContextEvaluated,
                         .actor = "system",
                         .prev_hash = "GENESIS"};
  EXPECT_EQ(compute_audit_hash(event), "8a1adb05db131751cdd39a11e18d98db41cd74f562f93c38a6314ccd93a1999a");
}

TEST(AuditChain, BreaksWithAnyChange) {
  EXPECT_TRUE(verify_audit_chain({}));
  EXPECT_TRUE(verify_audit_chain(chain_of(3)));
  void (*const changes[])(Chain&) = {
      [](Chain& chain) { chain[1].timestamp = chain[1].timestamp + 1ns; },
      [](Chain& chain) { chain[2].action = AuditAction::McpToolDenied; },
      [](Chain& chain) { chain[1].actor = "a", chain[1].metadata_summary = "bc"; },
      [](Chain& chain) { chain[1].actor = "x", chain[1].event_hash = compute_audit_hash(chain[1]); },
      [](Chain& chain) { chain[2].sequence = 3, chain[2].event_hash = compute_audit_hash(chain[2]); },
      [](Chain& chain) { std::swap(chain[1], chain[2]); },
      [](Chain& chain) { chain.erase(chain.begin()); },
  };
  for (const auto& change : changes) {
    Chain chain = chain_of(3);
    change(chain);
    EXPECT_FALSE(verify_audit_chain(chain)) << &change - changes;
  }
}

}  // namespace
}  // namespace tq_types
