// A program on LM Studio's port that answers a dictation with far more than any reply to it can hold.

#include <gmock/gmock.h>
#include <httplib.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "model_server.hpp"
#include "tq_base/ascii.hpp"
#include "tq_test/check.hpp"
#include "tq_test/core_driver.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_real_model {
namespace {

using namespace std::chrono_literals;
using tq_base::Json;

/// The most that the process has held in memory at once, from /proc.
std::uint64_t peak_resident_mib(int pid) {
  std::ifstream status(std::format("/proc/{}/status", pid));
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6)) / 1024;
  }
  tq_test::abandon("no VmHWM in the process's status");
}

/// Answers every chat with a reply whose text runs to 600 MiB, made a MiB at a time as it is sent.
class EndlessReplier {
 public:
  static constexpr std::size_t kReplyBytes = 600u << 20, kPiece = 1u << 20;

  EndlessReplier() {
    server_.Get("/v1/models", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(R"({"data": [{"id": "smollm2"}]})", "application/json");
    });
    server_.Post("/v1/chat/completions", [this](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("application/json", [this](std::size_t, httplib::DataSink& sink) {
        const std::string start = R"({"choices": [{"finish_reason": "stop", "message": {"content": ")";
        if (!sink.write(start.data(), start.size())) return false;
        const std::string piece(kPiece, 'a');
        for (std::size_t sent = 0; sent < kReplyBytes; sent += kPiece) {
          if (!sink.write(piece.data(), piece.size())) return false;
          sent_ += kPiece;
        }
        const std::string end = R"("}}]})";
        sink.write(end.data(), end.size());
        sink.done();
        return true;
      });
    });
    if (!server_.bind_to_port("127.0.0.1", LmStudioStandIn::kPort)) tq_test::abandon("LM Studio's port is taken");
    thread_ = std::jthread([this] { server_.listen_after_bind(); });
    server_.wait_until_ready();
  }
  ~EndlessReplier() { server_.stop(); }

  std::size_t sent() const { return sent_; }

 private:
  httplib::Server server_;
  std::atomic<std::size_t> sent_ = 0;
  std::jthread thread_;
};

bool in_ci() { return tq_base::ascii::equals_ignoring_case(std::getenv("CI") ? std::getenv("CI") : "", "true"); }

TEST(LongReply, IsSetAsideAtOnceWithoutBeingHeldAndTheBuiltInCleanUpAnswers) {
  if (const auto entered = enter_private_network(); !entered) {
    if (in_ci()) FAIL() << "a network of the test's own is needed in CI, but " << entered.error();
    GTEST_SKIP() << entered.error();
  }
  const EndlessReplier replier;
  const tq_test::TempDir data;
  tq_test::CoreDriver core(data / "data");
  for (const char* slot : {"fast_llm", "deep_llm"}) {
    core.ok("set_active_provider",
            Json::object(
                {{"input", Json::object({{"slot", slot}, {"provider_kind", "lm_studio"}, {"target_id", "smollm2"}})}}));
  }

  const Json input = Json::object({{"mode", "dictate"}, {"raw_transcript", "um please send the report"}});
  // Generous: setting the reply aside takes a fraction of a second.
  const Json answer =
      core.answer("run_dictation_pipeline", Json::object({{"input", input}}), tq_base::WaitLimit::within(10s));
  ASSERT_TRUE(answer.find("ok")) << answer.dump();
  EXPECT_EQ(answer["ok"]["record"]["final_text"], "Please send the report.");
  EXPECT_EQ(answer["ok"]["record"]["llm_provider_id"], "local_deterministic_cleanup");
  EXPECT_LT(peak_resident_mib(core.pid()), 512u);
  EXPECT_LT(replier.sent(), EndlessReplier::kReplyBytes);
}

}  // namespace
}  // namespace tq_real_model
