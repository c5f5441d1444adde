#include "tq_test/trained_whisper_model.hpp"

#include <format>
#include <map>
#include <mutex>

#include "tq_base/environment.hpp"
#include "tq_base/process.hpp"
#include "tq_base/unicode.hpp"
#include "tq_test/check.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_test {
namespace {

constexpr int kHubUnreachable = 3;

bool in_ci() { return tq_base::environment_variable("CI") == "true"; }

tq_base::Result<std::filesystem::path, std::string> convert(std::string_view repository) {
  const std::filesystem::path cache = user_cache_folder();
  const tq_base::Command converter{
      "python3",
      {(checkout_path() / "tools/whisper-from-checkpoint").string(), "--cached", std::string(repository)},
      // The hub's client keeps its downloads there too, so that they outlive the test's home folder.
      {{"XDG_CACHE_HOME", cache.string()}, {"HF_HOME", (cache / "huggingface").string()}}};
  const auto ran = run_process(converter, {.limit = tq_base::WaitLimit::within(std::chrono::minutes(10))});
  if (!ran) abandon(std::format("the converter did not run: {}", ran.error().cause.message()));
  const std::string errors(tq_base::trim(ran->errors));
  if (ran->status.code == kHubUnreachable && !in_ci()) return std::unexpected(errors);
  if (!ran->status.success()) abandon(std::format("{} could not be converted: {}", repository, errors));
  return std::filesystem::path(tq_base::trim(ran->output));
}

}  // namespace

tq_base::Result<std::filesystem::path, std::string> trained_whisper_model(std::string_view repository) {
  static std::mutex converting;
  static std::map<std::string, tq_base::Result<std::filesystem::path, std::string>, std::less<>> converted;
  const std::scoped_lock lock(converting);
  if (const auto known = converted.find(repository); known != converted.end()) return known->second;
  return converted.emplace(repository, convert(repository)).first->second;
}

}  // namespace tq_test
