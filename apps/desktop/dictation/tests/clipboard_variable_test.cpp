#include <gmock/gmock.h>

#include "testing/core_rig.hpp"
#include "testing/model_server.hpp"

namespace tq_desktop {
namespace {

using tq_test::json;
using tq_test::must;

class ClipboardVariableTest : public testing::Test {
 protected:
  ClipboardVariableTest() {
    const Json snippet = json(R"({"id": "11111111-1111-4111-8111-111111111111", "trigger_phrase": "paste log",
                                 "expansion_template": "Log: {{clipboard}}.", "enabled": true, "usage_count": 0,
                                 "updated_at": "2026-03-01T12:00:00Z"})");
    rig.ok("upsert_snippet", Json::object({{"snippet", snippet}}).dump());
    select_model_server(rig.state(), model);
  }

  std::string expanded() {
    const Json input = json(R"({"mode": "dictate", "raw_transcript": "Paste log"})");
    return std::string(
        *must(rig.call("run_dictation_pipeline", Json::object({{"input", input}}).dump()))["record"]["final_text"]
             .as_string());
  }

  const tq_test::LoopbackServer model{chat_reply("The model wrote this")};
  CoreRig rig;
};

TEST_F(ClipboardVariableTest, ExpandsToTheCopiedTextScrubbedAndShortenedAndNeverSentToAModel) {
  const std::string key = "sk-proj-abcdefghijklmnopqrstuvwxyz012345";
  const std::string long_text = "é" + std::string(2100, 'x');
  const std::pair<std::optional<std::string>, std::string> rows[] = {
      {"error 42 at boot", "Log: error 42 at boot."},
      {"the key is " + key, "Log: the key is [REDACTED_API_KEY]."},
      {long_text, "Log: " + long_text.substr(0, 2001) + "."},
      {std::nullopt, "Log:."},
  };
  for (const auto& [copied, text] : rows) {
    rig.simulated().edit()->clipboard_text = copied;
    EXPECT_EQ(expanded(), text);
  }
  EXPECT_THAT(model.requests(), testing::IsEmpty());
}

}  // namespace
}  // namespace tq_desktop
