#include <random>

#include "parsers.hpp"
#include "tq_base/strings.hpp"
#include "tq_context/at_file.hpp"
#include "tq_test/bench.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_context {
namespace {

constexpr std::string_view kFrequentWords =
    "get set config user file load save parse test index state error request handler loader create update list item "
    "value type name path data event server client token cache query main util render model view store session message";

/// Names as a large code base has them: a few words that are everywhere, and thousands of rare ones.
class NameMaker {
 public:
  NameMaker() {
    for (int count = 0; count < 4000; ++count) {
      std::string& word = rare_.emplace_back();
      for (std::size_t length = 4 + random_() % 6; word.size() < length;) {
        const std::string_view letters = word.size() % 2 == 0 ? "bcdfghklmnprstv" : "aeiou";
        word += letters[random_() % letters.size()];
      }
    }
  }

  std::string name() {
    std::string name = word();
    for (std::size_t more = 1 + random_() % 2; more > 0; --more) name += '_' + word();
    return name;
  }

  std::string folder(std::size_t number) const {
    return "src/" + std::string(frequent_[number % 20]) + '/' + rare_[number] + '/';
  }

 private:
  std::string word() {
    return random_() % 2 == 0 ? std::string(frequent_[random_() % frequent_.size()]) : rare_[random_() % rare_.size()];
  }

  std::mt19937 random_{1};
  std::vector<std::string_view> frequent_ = tq_base::split(kFrequentWords, ' ');
  std::vector<std::string> rare_;
};

struct Sample {
  std::string_view extension;
  std::string_view function;
};

constexpr Sample kSamples[] = {
    {".rs",
     "pub fn NAME(items: &[u32], limit: u32) -> u32 {\n    items.iter().filter(|item| **item < limit).sum()\n}\n"},
    {".ts",
     "export function NAME(items: number[], limit: number) {\n  return items.filter((item) => item < limit);\n}\n"},
    {".js", "const NAME = ({ items }) => <ul>{items.map((item) => <li>{item}</li>)}</ul>;\n"},
    {".py", "def NAME(items, limit):\n    return sum(item for item in items if item < limit)\n"},
};

/// 5,000 files with five functions each.
void write_workspace(const tq_test::TempDir& root) {
  NameMaker names;
  for (std::size_t number = 0; number < 5000; ++number) {
    const auto& [extension, function] = kSamples[number % std::size(kSamples)];
    std::string source;
    for (int count = 0; count < 5; ++count) source += tq_base::replace_all(function, "NAME", names.name());
    root.write(names.folder(number / 10) + names.name().append(extension), source);
  }
}

void read_and_parse(const std::filesystem::path& root) {
  LanguageParsers parsers;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (const auto language = source_language_from_path(entry.path())) {
      parsers.parse(*language, tq_base::read_file(entry.path()).value()).value();
    }
  }
}

TQ_BENCHMARK(WorkspaceIndex) {
  const tq_test::TempDir root;
  write_workspace(root);
  // The first reading of fresh files costs more, and would count against whichever side came first.
  read_and_parse(root.path());
  return {.what = "Indexing 5,000 files against reading and parsing them",
          .figure = tq_test::median_ms(3, [&] { RepoIndex::index_default(root.path()).value(); }),
          .reference = tq_test::median_ms(3, [&] { read_and_parse(root.path()); }),
          .target = tq_test::at_most_times_reference(1.3)};
}

TQ_BENCHMARK(ResolveReferences) {
  constexpr std::string_view kDictation =
      "Open at config loader dot rs and check why the parse request handler returns an error when the user session "
      "token has expired. I think get cache value reads stale data so we should call update state first and then save "
      "the message store. After that look at src slash server slash main dot ts where the client event list gets "
      "created twice during startup. Please rename @load_file to something clearer and add a test for the query path "
      "because nobody noticed the broken index last week. Finally make sure render view model still works with an "
      "empty item name today.";
  const tq_test::TempDir root;
  write_workspace(root);
  const RepoIndex index = RepoIndex::index_default(root.path()).value();
  return {.what = "Resolving 100 words against 5,000 files and 25,000 symbols",
          .figure = tq_test::median_ms(9, [&] { resolve_spoken_at_references(kDictation, index); }),
          .target = tq_test::at_most(100)};
}

}  // namespace
}  // namespace tq_context
