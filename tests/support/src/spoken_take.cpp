#include "tq_test/spoken_take.hpp"

#include <cstring>
#include <format>

#include "tq_base/environment.hpp"
#include "tq_base/files.hpp"
#include "tq_base/json.hpp"
#include "tq_base/process.hpp"
#include "tq_base/sha256.hpp"
#include "tq_base/unicode.hpp"
#include "tq_test/check.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_test {
namespace {

namespace fs = std::filesystem;

constexpr int kHubUnreachable = 3;

std::string_view voice_name(Voice voice) {
  return voice == Voice::Woman ? "en_US-ljspeech-medium" : "en_US-john-medium";
}

bool in_ci() { return tq_base::environment_variable("CI") == "true"; }

/// The build's own Python, which `./dev test` gives the voice's packages.
fs::path build_python() { return tq_base::executable_path().parent_path().parent_path() / "python/bin/python3"; }

SpokenTake read_take(const fs::path& stem) {
  SpokenTake take;
  const std::string bytes = must(tq_base::read_file(fs::path(stem).concat(".f32")));
  take.samples.resize(bytes.size() / sizeof(float));
  std::memcpy(take.samples.data(), bytes.data(), take.samples.size() * sizeof(float));
  const auto record = must(tq_base::Json::parse(must(tq_base::read_file(fs::path(stem).concat(".json")))));
  take.text = std::string(must(record["text"].as_string()));
  for (const auto& piece : record["pieces"].items()) {
    take.pieces.push_back({.text = std::string(must(piece["text"].as_string())),
                           .start = must(piece["start"].as_f64()),
                           .end = must(piece["end"].as_f64())});
  }
  return take;
}

}  // namespace

tq_base::Result<SpokenTake, std::string> spoken_take(Voice voice, std::string_view script) {
  const fs::path cache = user_cache_folder();
  const fs::path speaker = checkout_path() / "tools/spoken-take";
  // The speaker's own text is part of the key, so that a change to how takes are made makes them anew.
  const std::string key =
      tq_base::sha256_hex(std::format("{}\n{}\n{}", must(tq_base::read_file(speaker)), voice_name(voice), script));
  const fs::path stem = cache / "quelvo/spoken-takes" / key.substr(0, 32);
  if (fs::exists(fs::path(stem).concat(".json"))) return read_take(stem);
  const tq_base::Command speaking{
      build_python().string(),
      {speaker.string(), std::string(voice_name(voice)), std::string(script), stem.string()},
      // The hub's client keeps its downloads there too, so that they outlive the test's home folder.
      {{"XDG_CACHE_HOME", cache.string()}, {"HF_HOME", (cache / "huggingface").string()}}};
  const auto ran = run_process(speaking, {.limit = tq_base::WaitLimit::within(std::chrono::minutes(10))});
  if (!ran) abandon(std::format("the voice did not run: {} (./dev test installs it)", ran.error().cause.message()));
  const std::string errors(tq_base::trim(ran->errors));
  if (ran->status.code == kHubUnreachable && !in_ci()) return std::unexpected(errors);
  if (!ran->status.success()) abandon(std::format("the voice could not speak {:?}: {}", script, errors));
  return read_take(stem);
}

}  // namespace tq_test
