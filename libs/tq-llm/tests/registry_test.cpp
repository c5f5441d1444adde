#include "tq_llm/registry.hpp"

#include <gmock/gmock.h>

#include "tq_test/check.hpp"
#include "tq_test/log_capture.hpp"

namespace tq_llm {
namespace {

using testing::ElementsAre;
using tq_test::must;
using tq_types::TqError;
using tq_types::TqResult;

/// Its id says what it does: "remote…" leaves the machine, "…fails" fails.
class NamedProvider final : public PromptedProvider {
 public:
  NamedProvider(std::string id, std::vector<std::string>& asked) : id_(std::move(id)), asked_(&asked) {}

  std::string_view id() const override { return id_; }
  bool is_remote() const override { return id_.starts_with("remote"); }
  TqResult<std::string> complete_prompt(std::string_view, std::string_view, std::stop_token) const override {
    asked_->push_back(id_);
    if (id_.ends_with("fails")) return tq_types::fail(TqError::ProviderConfig, id_);
    return "from " + id_;
  }

 private:
  std::string model_id() const override { return id_; }
  TqResult<void> probe_readiness(std::stop_token) const override { return {}; }

  std::string id_;
  std::vector<std::string>* asked_;
};

struct Chain : testing::Test {
  LlmRouter chain(const std::vector<std::pair<std::string, int>>& providers, bool air_gapped = false) {
    std::vector<RouterEntry> entries;
    for (const auto& [id, tier] : providers) entries.push_back(RouterEntry::of(NamedProvider(id, asked), tier));
    return LlmRouter::with_default_chain(entries, air_gapped);
  }

  std::vector<std::string> asked;
  tq_test::LogCapture log;
};

TEST_F(Chain, TriesTiersInOrderUntilOneSucceeds) {
  const auto router = chain({{"last", 3}, {"b fails", 1}, {"remote", 2}, {"a fails", 1}});
  const tq_types::DictationRequest request{.request_id = tq_base::Uuid::random()};
  const auto response = must(router.process_dictation_routed(request));
  EXPECT_EQ(response.final_text, "from remote");
  EXPECT_EQ(response.request_id, request.request_id);
  EXPECT_THAT(asked, ElementsAre("b fails", "a fails", "remote"));
  EXPECT_THAT(log.text(),
              testing::MatchesRegex("(tq_llm::registry: LLM provider attempt failed [^\n]*tier=1[^\n]*\n){2}"));
}

TEST_F(Chain, HollinModeNeverAsksARemoteProvider) {
  EXPECT_EQ(must(chain({{"remote", 1}, {"local", 1}}, true).complete_prompt_routed("", "")), "from local");
  EXPECT_EQ(chain({{"remote", 1}}, true).complete_prompt_routed("", "").error().kind, TqError::AirGappedViolation);
  EXPECT_EQ(chain({{"a fails", 1}, {"remote", 2}}, true).complete_prompt_routed("", "").error().message, "a fails");
  EXPECT_THAT(asked, ElementsAre("local", "a fails"));
}

TEST_F(Chain, FailsWithTheLastErrorAndGoesNoFurtherThanAllowed) {
  EXPECT_EQ(chain({}).complete_prompt_routed("", "").error().message, "no LLM providers configured in LlmRouter");

  auto router = chain({{"a fails", 1}, {"b fails", 2}});
  EXPECT_EQ(router.complete_prompt_routed("", "").error(), (TqError{TqError::ProviderConfig, "b fails"}));

  std::stop_source cancelled;
  cancelled.request_stop();
  EXPECT_EQ(router.complete_prompt_routed("", "", cancelled.get_token()).error().message, "a fails");

  router.failover = false;
  EXPECT_EQ(router.complete_prompt_routed("", "").error().message, "a fails");
}

}  // namespace
}  // namespace tq_llm
