#include <gmock/gmock.h>

#include "transport/stderr_tail.hpp"

namespace tq_mcp {
namespace {

const std::string kMarker = "[REDACTED_CONFIGURED_VALUE]";

TEST(Redactor, ReplacesEveryFormOfAValueAndTheLongerOneWhole) {
  const Redactor redactor({"abc", "abcdef", "", " pad ", "q\"t\n1"});
  EXPECT_EQ(redactor.apply(R"(abcdef,abc,pad,q\"t\n1.)"),
            kMarker + "," + kMarker + "," + kMarker + "," + kMarker + ".");
  EXPECT_THAT(Redactor({"zz", "yy", "aa", "z"}).secrets(), testing::ElementsAre("aa", "yy", "zz", "z"));
}

TEST(Redactor, CleansToOneShortScrubbedLine) {
  const Redactor redactor({});
  EXPECT_EQ(redactor.clean("\n a\x1b[0m\u0085b 123-45-6789 me@example.com\t"), "a [0m b [REDACTED_SSN] me@example.com");
  EXPECT_EQ(redactor.clean(std::string(300, 'x')), std::string(300, 'x'));
  EXPECT_EQ(redactor.clean(std::string(301, 'x')), std::string(300, 'x') + "…");
}

/// The text of a tail that has lost everything before `kept`.
std::string truncated_tail(std::string kept, const std::vector<std::string_view>& secrets) {
  kept.resize(4096, ' ');
  StderrTail tail;
  tail.append("lost");
  tail.append(kept);
  return tail.text(Redactor(secrets));
}

TEST(StderrTail, ShowsTheLastFourLines) {
  StderrTail tail;
  tail.append("1\n2\r\n\n 3 \nkey=one\n");
  tail.append("two\n\xff");
  EXPECT_EQ(tail.text(Redactor({"one\ntwo"})), "2 | 3 | key=" + kMarker + " | �");
  EXPECT_EQ(truncated_tail("broken line\nwhole line", {}), "whole line");
}

TEST(StderrTail, NeverCutsThroughASecret) {
  EXPECT_EQ(truncated_tail("error: SECRET123456 bad", {"SECRET123456"}), "bad");
  EXPECT_EQ(truncated_tail("T123456 then SECRET123456", {"SECRET123456"}), kMarker);
  EXPECT_EQ(truncated_tail("key: first\nsecond\nthird bad", {"first\nsecond\nthird"}), "bad");
  EXPECT_EQ(truncated_tail("st\nsecond\nthird bad", {"first\nsecond\nthird"}), "bad");
  EXPECT_EQ(truncated_tail("error: AAABBBCCC bad", {"AAABBB", "BBBCCC--", "ABBBCCC"}), "bad");
}

}  // namespace
}  // namespace tq_mcp
