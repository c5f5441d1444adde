#include <gmock/gmock.h>

#include "tq_base/process.hpp"
#include "tq_base/strings.hpp"
#include "tq_test/check.hpp"
#include "tq_test/sandbox.hpp"

namespace {

TEST(Drive, AnswersEveryLineAndEndsWithItsInput) {
  const tq_test::TempDir dir;
  const auto ran = tq_test::must(
      tq_base::run_process({tq_test::built_program("tq-drive"), {"--data-dir", dir / "data"}}, {.input = R"(
{"id": 1, "cmd": "get_health", "args": {}}
not json
{"id": "b", "cmd": "nothing"}
{"id": 3, "cmd": "unmute_mic", "args": {}}
)"}));
  EXPECT_TRUE(ran.status.success()) << ran.errors;
  EXPECT_THAT(
      tq_base::split_lines(ran.output),
      testing::UnorderedElementsAre(
          testing::StartsWith(R"({"event":"tq://hotkey-runtime-status","payload":{"configured_shortcut")"),
          R"({"id":1,"ok":{"status":"ok","version":"0.1.5"}})", testing::StartsWith(R"({"id":null,"error":)"),
          R"({"id":"b","error":"Command nothing not found"})", testing::StartsWith(R"({"event":"tq://mic-status")"),
          testing::StartsWith(R"({"id":3,"ok":{"muted":false)")));
}

}  // namespace
