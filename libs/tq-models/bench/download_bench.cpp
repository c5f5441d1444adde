#include <sys/resource.h>

#include "file_server.hpp"
#include "tq_base/bytes.hpp"
#include "tq_base/process.hpp"
#include "tq_base/sha256.hpp"
#include "tq_models/downloader.hpp"
#include "tq_test/bench.hpp"
#include "tq_test/check.hpp"
#include "tq_test/sandbox.hpp"

namespace {

using namespace tq_models;
using tq_test::must;

constexpr std::size_t kPieces = 1024;

/// A gigabyte on a loopback server.
struct LargeModel {
  LargeModel() {
    tq_base::Sha256 hash;
    for (std::size_t count = 0; count < kPieces; ++count) hash.update(piece);
    entry.sha256 = tq_base::to_hex(hash.finish());
  }

  void download() const { must(ModelDownloader(DownloadConfig::online()).download_to_path(entry, file)); }

  void download_with_tools() const {
    const std::string script = R"(curl -sSf -o "$1" "$2" && sync "$1" && openssl dgst -sha256 -r "$1")";
    const auto ran = must(tq_base::run_process({"sh", {"-c", script, "sh", file, std::string(server.url().text())}}));
    if (!ran.output.starts_with(entry.sha256)) tq_test::abandon(ran.errors);
  }

  const std::string piece = std::string(1 << 20, 'm');
  FileServer server{[this](const Exchange& exchange) {
    exchange.send_head(200, kPieces * piece.size());
    for (std::size_t count = 0; count < kPieces; ++count) exchange.send(piece);
  }};
  tq_types::ModelManifestEntry entry{.id = "large", .download_url = server.url()};
  tq_test::TempDir folder;
  std::filesystem::path file = folder / "model.bin";
};

TQ_BENCHMARK(DownloadMemory) {
  LargeModel().download();
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return {.what = "Model download, 1 GB: peak memory of the whole process",
          .figure = static_cast<double>(usage.ru_maxrss) / 1024,
          .unit = "MB",
          .target = tq_test::at_most(50)};
}

TQ_BENCHMARK(DownloadTime) {
  const LargeModel model;
  const double reference = tq_test::median_ms(1, [&] { model.download_with_tools(); });
  std::filesystem::remove(model.file);
  return {.what = "Model download, 1 GB, against curl, sync and openssl",
          .figure = tq_test::median_ms(1, [&] { model.download(); }),
          .reference = reference,
          .target = tq_test::at_most_times_reference(1.3)};
}

}  // namespace
