#include "tq_models/catalog.hpp"

#include "download_checks.hpp"
#include "tq_models/fit.hpp"
#include "tq_test/check.hpp"

namespace {

using namespace tq_models;
using tq_test::must;

TEST(Catalog, ListsTwelveDownloadsOfWhichFiveHaveADigest) {
  std::vector<std::string> published;
  const auto entries = catalog::default_catalog();
  for (const auto& entry : entries) {
    EXPECT_EQ(entry.download_url.scheme(), "https") << entry.id;
    EXPECT_TRUE(validate_sha256_format(entry.sha256)) << entry.id;
    EXPECT_GT(entry.disk_required_mb, entry.download_size_mb) << entry.id;
    if (entry.sha256 != catalog::kPlaceholderSha256) published.push_back(entry.id);
  }
  EXPECT_EQ(entries.size(), 12);
  EXPECT_EQ(published, (std::vector<std::string>{"whisper-tiny.en", "whisper-base", "whisper-small",
                                                 "whisper-large-v3-turbo-q5", "distil-whisper-large-v3"}));
}

TEST(Catalog, FindsOnlyTheExactIdentifier) {
  const auto base = must(catalog::find_catalog_model("whisper-base"));
  EXPECT_EQ(base.download_url.text(), "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-base.bin");
  EXPECT_EQ(base.languages.size(), 30);
  EXPECT_TRUE(base.supports_whisper_mode);
  EXPECT_FALSE(catalog::find_catalog_model("Whisper-Base"));
  EXPECT_FALSE(catalog::find_catalog_model("whisper-base "));
}

TEST(Fit, JudgesTheDiskFirstAndPassesAnEqualFigure) {
  const struct {
    const char* model;
    std::uint64_t ram, disk;
    const char* verdict;
  } cases[] = {
      {"qwen2.5-7b-instruct-q4_k_m", 8192, 6000, "Optimal"},
      {"qwen2.5-7b-instruct-q4_k_m", 6144, 6000, "TightFit { available_ram_mb: 6144, recommended_ram_mb: 8192 }"},
      {"qwen2.5-7b-instruct-q4_k_m", 6143, 6000, "InsufficientRam { available_ram_mb: 6143, required_ram_mb: 6144 }"},
      {"qwen2.5-7b-instruct-q4_k_m", 1, 5999, "InsufficientDisk { available_disk_mb: 5999, required_disk_mb: 6000 }"},
      {"distil-whisper-large-v3", 8192, 1300, "InsufficientDisk { available_disk_mb: 1300, required_disk_mb: 1900 }"},
  };
  for (const auto& [model, ram, disk, verdict] : cases) {
    const std::vector entries{must(catalog::find_catalog_model(model))};
    const auto fits = fit::evaluate_catalog_fit(entries, {.available_ram_mb = ram, .available_disk_mb = disk});
    EXPECT_EQ(fits.at(0).manifest.id, model);
    EXPECT_EQ(fits.at(0).fit_status.debug_text(), verdict);
  }
}

}  // namespace
