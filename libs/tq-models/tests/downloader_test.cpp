#include "tq_models/downloader.hpp"

#include <gmock/gmock.h>

#include <future>
#include <latch>

#include "download_checks.hpp"
#include "file_server.hpp"
#include "tq_base/ascii.hpp"
#include "tq_base/sha256.hpp"
#include "tq_models/catalog.hpp"
#include "tq_test/check.hpp"
#include "tq_test/sandbox.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace tq_models;
using testing::ElementsAre;
using testing::HasSubstr;
using tq_test::error_text;
using tq_test::must;
using enum DownloadPhase;

const std::string kModel = "the quick brown fox jumps over the lazy dog";

std::string contents(const fs::path& file) { return tq_base::read_file(file).value_or("(missing)"); }

struct Downloader : testing::Test {
  tq_types::TqResult<DownloadOutcome> download() {
    const auto observe = [this](const DownloadProgress& message) {
      progress.push_back(message);
      if (message.phase == stop_at) stop.request_stop();
    };
    return ModelDownloader(config).download_to_path(entry, destination, observe, stop.get_token());
  }

  std::future<DownloadOutcome> download_beside(fs::path to) const {
    return std::async([this, to] { return must(ModelDownloader(config).download_to_path(entry, to)); });
  }

  std::vector<DownloadPhase> phases() const {
    std::vector<DownloadPhase> seen;
    for (const auto& message : progress) {
      if (seen.empty() || message.phase != Downloading || seen.back() != Downloading) seen.push_back(message.phase);
    }
    return seen;
  }

  void answer(std::function<void(const Exchange&)> how) { behaviour.replace(std::move(how)); }

  tq_base::Guarded<std::function<void(const Exchange&)>> behaviour{[](const Exchange& it) { it.serve(kModel); }};
  FileServer server{[this](const Exchange& exchange) { behaviour.copy()(exchange); }};
  tq_test::TempDir folder;
  fs::path destination = folder / "models/model.bin";
  fs::path part = part_path_for(destination);
  tq_types::ModelManifestEntry entry{.id = "fox", .download_url = server.url(), .sha256 = tq_base::sha256_hex(kModel)};
  DownloadConfig config = DownloadConfig::online();
  std::vector<DownloadProgress> progress;
  std::optional<DownloadPhase> stop_at;
  std::stop_source stop;
};

TEST_F(Downloader, ReplacesAWrongFileAndThenFindsTheRightOne) {
  folder.write(destination, "stale");
  const auto fetched = must(download());
  EXPECT_EQ(contents(destination), kModel);
  EXPECT_FALSE(fs::exists(part));
  EXPECT_FALSE(fetched.already_present);
  EXPECT_EQ(fetched.bytes_downloaded, 43);
  EXPECT_THAT(phases(), ElementsAre(Starting, Downloading, Verifying, Completed));
  EXPECT_EQ(progress.end()[-3], (DownloadProgress{"fox", Downloading, 43, 43, 0}));

  progress.clear();
  const auto found = must(download());
  EXPECT_TRUE(found.already_present);
  EXPECT_EQ(found.size_bytes, 43);
  EXPECT_THAT(progress, ElementsAre(DownloadProgress{"fox", Completed, 43, 43, 43}));
  EXPECT_THAT(server.offsets(), ElementsAre(0));
}

TEST_F(Downloader, ResumesFromACutAtAnyByte) {
  for (std::size_t cut = 0; cut < kModel.size(); ++cut) {
    answer([cut](const Exchange& it) { it.serve(kModel, cut); });
    EXPECT_THAT(error_text(download()), HasSubstr("stream error downloading 'fox': "));
    EXPECT_EQ(progress.back(), (DownloadProgress{"fox", Failed, cut, 43, 0}));
    EXPECT_FALSE(fs::exists(destination));

    answer([](const Exchange& it) { it.serve(kModel); });
    const auto outcome = must(download());
    EXPECT_EQ(outcome.resumed_from, cut);
    EXPECT_EQ(outcome.bytes_downloaded, 43 - cut);
    EXPECT_EQ(contents(destination), kModel);
    fs::remove(destination);
  }
}

TEST_F(Downloader, StartsAgainWhenTheServerIgnoresTheRange) {
  folder.write(part, kModel.substr(0, 10));
  answer([](const Exchange& it) {
    it.send_head(200, 43);
    it.send(kModel);
  });
  EXPECT_EQ(must(download()).resumed_from, 0);
  EXPECT_EQ(contents(destination), kModel);
}

TEST_F(Downloader, FollowsARedirectWithItsRangeAndWorksOutTheTotal) {
  folder.write(part, kModel.substr(0, 10));
  answer([](const Exchange& it) {
    EXPECT_THAT(it.request, HasSubstr("User-Agent: Tarnwick/0.1.5\r\n"));
    if (it.request.starts_with("GET /model.bin ")) return it.send_head(302, 0, "Location: /mirror\r\n");
    it.send_head(206, 33);
    it.send(kModel.substr(10));
  });
  must(download());
  EXPECT_THAT(server.offsets(), ElementsAre(10, 10));
  EXPECT_EQ(progress.end()[-3], (DownloadProgress{"fox", Downloading, 43, 43, 10}));
}

TEST_F(Downloader, APartAsLongAsTheFileIsPromotedOrFetchedAgain) {
  folder.write(part, kModel);
  EXPECT_EQ(must(download()).bytes_downloaded, 0);
  EXPECT_EQ(contents(destination), kModel);

  fs::remove(destination);
  folder.write(part, std::string(43, 'x'));
  must(download());
  EXPECT_EQ(contents(destination), kModel);
  EXPECT_THAT(server.offsets(), ElementsAre(43, 43, 0));
}

TEST_F(Downloader, ABadAnswerLeavesThePartAsItWas) {
  const std::pair<std::string, std::string> cases[] = {
      {"HTTP/1.1 404 -\r\nContent-Length: 2\r\n\r\nno", "unexpected HTTP status 404 Not Found downloading 'fox'"},
      {"HTTP/1.1 206 -\r\nContent-Range: bytes 0-42/43\r\n\r\n" + kModel,
       "server Content-Range start 0 did not match requested offset 3 for 'fox'"},
      {"garbage\r\n", "HTTP request failed for model 'fox': "},
  };
  folder.write(part, "the");
  for (const auto& [reply, error] : cases) {
    answer([reply](const Exchange& it) { it.send(reply); });
    EXPECT_THAT(error_text(download()), HasSubstr("model validation error: " + error));
    EXPECT_EQ(progress.back().phase, Failed);
    EXPECT_EQ(contents(part), "the");
  }
}

TEST_F(Downloader, AWrongDigestLeavesNothing) {
  entry.sha256 = std::string(64, 'a');
  auto registry = must(ModelRegistry::open(folder / "registry"));
  EXPECT_EQ(error_text(ModelDownloader(config).download_and_register(registry, entry)),
            "model validation error: SHA-256 verification failed for model 'fox': expected " + entry.sha256);
  EXPECT_TRUE(fs::is_empty(registry.model_path_for_entry(entry).parent_path()));
  EXPECT_FALSE(registry.get("fox"));
}

TEST_F(Downloader, RegistersAFileTooLargeToReadWhole) {
  const std::string large((16 << 20) + 1, 'm');
  answer([large](const Exchange& it) { it.serve(large); });
  entry.sha256 = " " + tq_base::ascii::uppercased(tq_base::sha256_hex(large));
  auto registry = must(ModelRegistry::open(folder / "registry"));
  const auto record = must(ModelDownloader(config).download_and_register(registry, entry));
  EXPECT_EQ(record.size_bytes, large.size());
  EXPECT_EQ(*must(ModelRegistry::open(folder / "registry")).get("fox"), record);
  EXPECT_FALSE(must(verify_file_sha256(record.local_path, std::string(64, 'a'))));
}

TEST_F(Downloader, AStalledTransferFailsAndKeepsItsPart) {
  config.stall_timeout = 100ms;
  folder.write(part, "the");
  for (const bool sends_head : {false, true}) {
    answer([=](const Exchange& it) {
      if (sends_head) it.serve(kModel, 3);
      it.stall_until_the_client_leaves();
    });
    EXPECT_THAT(error_text(download()), HasSubstr("stream error downloading 'fox': "));
    EXPECT_EQ(contents(part), "the");
  }
}

TEST_F(Downloader, CancellingKeepsWhatHasArrived) {
  answer([](const Exchange& it) {
    it.serve(kModel, 9);
    it.stall_until_the_client_leaves();
  });
  stop_at = Downloading;
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(error_text(download()), "model validation error: download cancelled for model 'fox'");
    EXPECT_EQ(contents(part), "the quick");
  }
  EXPECT_THAT(phases(), ElementsAre(Starting, Downloading, Cancelled, Cancelled));
}

TEST_F(Downloader, DownloadsTakeTurnsOnlyAtOneDestination) {
  std::latch both_models_asked_for(2);
  answer([&](const Exchange& it) {
    if (!both_models_asked_for.try_wait()) both_models_asked_for.arrive_and_wait();
    it.serve(kModel);
  });
  auto first = download_beside(destination);
  ASSERT_TRUE(tq_test::eventually([&] { return server.offsets().size() == 1; }));
  auto second = download_beside(folder / "models/../models/model.bin");
  auto other = download_beside(folder / "other.bin");

  EXPECT_FALSE(first.get().already_present);
  EXPECT_TRUE(second.get().already_present);
  EXPECT_FALSE(other.get().already_present);
  EXPECT_EQ(server.offsets().size(), 2);
  EXPECT_EQ(contents(destination), kModel);
}

TEST_F(Downloader, RefusesBeforeAnyRequestOrFile) {
  entry.sha256 = catalog::kPlaceholderSha256;
  EXPECT_EQ(error_text(download()),
            "model validation error: model 'fox' has no published SHA-256 digest and cannot be downloaded");
  for (const std::string& digest : {std::string(63, 'a'), std::string(65, 'a'), std::string(64, 'g')}) {
    entry.sha256 = digest;
    EXPECT_THAT(error_text(download()), HasSubstr("invalid expected SHA-256 digest '" + digest));
  }
  entry.download_url = must(tq_base::Url::parse("http://127.0.0.2/m"));
  EXPECT_THAT(error_text(download()), HasSubstr("non-loopback plain HTTP download URL is forbidden: http://127.0.0.2"));
  entry.download_url = must(tq_base::Url::parse("ftp://localhost/m"));
  EXPECT_THAT(error_text(download()), HasSubstr("unsupported download URL scheme 'ftp': ftp://localhost/m"));
  config.allow_network = false;
  EXPECT_EQ(download().error().kind, tq_types::TqError::AirGappedViolation);

  EXPECT_TRUE(fs::is_empty(folder.path()));
  EXPECT_THAT(server.offsets(), ElementsAre());
  EXPECT_TRUE(progress.empty());
}

TEST(ContentRange, GivesTheStartAndAnyTotal) {
  EXPECT_EQ(parse_content_range(" bytes +100-199/ 200"), (ContentRange{100, 200}));
  EXPECT_EQ(parse_content_range("bytes 100-199/*"), (ContentRange{100}));
  for (const char* value :
       {"bytes */200", "items 1-2/3", "bytes 100", "bytes 1/2-3", "bytes 99999999999999999999-1/2"}) {
    EXPECT_EQ(parse_content_range(value), std::nullopt) << value;
  }
}

}  // namespace
