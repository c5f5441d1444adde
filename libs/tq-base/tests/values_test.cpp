#include <gmock/gmock.h>

#include "tq_base/clock.hpp"
#include "tq_base/url.hpp"
#include "tq_base/uuid.hpp"
#include "tq_test/check.hpp"
#include "tq_test/log_capture.hpp"

namespace tq_base {
namespace {

using namespace std::chrono_literals;
using tq_test::must;

TEST(Timestamp, ReadsAnyOffsetAndWritesUtcWithAFractionOnlyAsLongAsNeeded) {
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"2026-03-01T12:00:00.000Z", "2026-03-01T12:00:00Z"},
      {"2026-03-01t01:00:00.12+02:00", "2026-02-28T23:00:00.120Z"},
      {"2026-03-01T12:00:00.0001-00:30", "2026-03-01T12:30:00.000100Z"},
      {"9999-12-31T23:59:59.1234567891Z", "9999-12-31T23:59:59.123456789Z"},
      {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z"},
  };
  for (const auto& [text, utc] : rows) EXPECT_EQ(must(Timestamp::parse(text)).to_rfc3339(), utc);
  for (const auto* bad : {"", "2026-02-30T00:00:00Z", "2026-03-01T12:00:00", "2026-03-01T24:00:00Z",
                          "2026-03-01T12:00:00.Z", "2026-03-01T12:00:00Z ", "9999-12-31T23:59:59-01:00"}) {
    EXPECT_EQ(Timestamp::parse(bad), std::nullopt) << bad;
  }
}

TEST(Timestamp, CountsAcrossTheEpoch) {
  const Timestamp before = Timestamp::from_epoch_ms(-1);
  EXPECT_EQ(before.to_rfc3339_with_offset(), "1969-12-31T23:59:59.999+00:00");
  EXPECT_EQ((before + 2ms).epoch_ms(), 1);
  EXPECT_EQ(Timestamp() - before, 1ms);
}

TEST(Clock, AStoppedSleepEndsAtOnce) {
  std::stop_source stop;
  stop.request_stop();
  EXPECT_FALSE(system_clock().sleep_for(1h, stop.get_token()));
}

TEST(Uuid, IsVersionFourAndReadsOnlyWellFormedText) {
  const Uuid id = Uuid::random();
  EXPECT_THAT(id.to_string(),
              testing::MatchesRegex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
  EXPECT_EQ(Uuid::parse(id.to_string()), id);
  EXPECT_EQ(must(Uuid::parse("67E5504410B1426F9247BB680E5FE0C8")).to_string(), "67e55044-10b1-426f-9247-bb680e5fe0c8");
  for (const auto* bad : {"", "67e5504-410b1-426f-9247-bb680e5fe0c8", "67e55044-10b1-426f-9247-bb680e5fe0cg"}) {
    EXPECT_EQ(Uuid::parse(bad), std::nullopt) << bad;
  }
}

TEST(Url, IsNormalisedAndEditedWithoutInjection) {
  EXPECT_EQ(Url::parse("example.com"), std::nullopt);
  EXPECT_EQ(must(Url::parse("HTTPS://Example.COM:443")).text(), "https://example.com/");
  const Url url = must(Url::parse("http://[::1]:8080/v1?a=1"));
  EXPECT_EQ(url.host(), "[::1]");
  EXPECT_EQ(url.port(), 8080);
  EXPECT_EQ(url.with_path("/x?y").with_query_pair("q", "a b&c").text(), "http://[::1]:8080/x%3Fy?a=1&q=a+b%26c");
}

TEST(Url, KnowsThisMachineOnlyByItsAddressesAndOneName) {
  for (const std::string host :
       {"LocalHost", "127.0.0.1:80", "127.1.2.3", "127.255.255.254", "[::1]", "[0:0:0:0:0:0:0:1]", "[0:0::1]"}) {
    EXPECT_TRUE(is_loopback_url(must(Url::parse("http://" + host)))) << host;
  }
  for (const std::string host : {"localhost.", "localhost.example", "127.0.0.1.example", "0.0.0.0", "128.0.0.1",
                                 "[::ffff:127.0.0.1]", "[::2]"}) {
    EXPECT_FALSE(is_loopback_url(must(Url::parse("http://" + host)))) << host;
  }
}

TEST(Log, QuotesValuesThatCouldForgeAField) {
  const tq_test::LogCapture log;
  log::debug("area", "done", {{"count", 2}, {"ok", true}, {"name", "a b=c\n"}});
  EXPECT_EQ(log.text(), "area: done count=2 ok=true name=\"a b=c\\n\"\n");
}

}  // namespace
}  // namespace tq_base
