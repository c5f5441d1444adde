// tq-fuzz: lists the targets.
// tq-fuzz --target=NAME CORPUS [libFuzzer options]: adds the target's seeds to the folder, and fuzzes.
// tq-fuzz --target=NAME FILE: runs one input again.

#include <algorithm>
#include <format>
#include <iostream>

#include "target.hpp"
#include "tq_base/log.hpp"
#include "tq_test/check.hpp"
#include "tq_test/sandbox.hpp"

namespace {

tq_fuzz::Target chosen;

void write_seeds(const std::filesystem::path& corpus) {
  int number = 0;
  for (const std::string& seed : chosen.seeds)
    tq_test::must(tq_base::write_file(corpus / std::format("seed-{}", ++number), seed));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const std::span arguments(*argv, *argc);
  const auto targets = tq_fuzz::all_targets();
  const auto found = std::ranges::find_if(targets, [&](const tq_fuzz::Target& target) {
    return arguments.size() > 2 && arguments[1] == "--target=" + target.name;
  });
  if (found == targets.end()) {
    for (const auto& target : targets) std::cout << target.name << '\n';
    std::exit(arguments.size() == 1 ? 0 : 2);
  }
  chosen = *found;
  tq_base::log::init(tq_base::log::Level::Error);
  static const auto home = tq_test::isolate_from_user();
  if (std::filesystem::is_directory(arguments[2])) write_seeds(arguments[2]);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const char* data, std::size_t size) {
  chosen.run({data, size});
  return 0;
}
