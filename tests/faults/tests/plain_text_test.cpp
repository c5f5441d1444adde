#include "harness.hpp"
#include "testing/every_command.hpp"
#include "tour.hpp"
#include "tq_base/ascii.hpp"
#include "tq_base/strings.hpp"

namespace tq_faults {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::IsEmpty;

bool is_marked(std::string_view text) { return tq_base::ascii::lowercased(text).contains(tq_desktop::kPrivateMark); }

std::vector<fs::path> marked_files(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string content = entry.is_regular_file() ? tq_test::must(tq_base::read_file(entry)) : "";
    if (is_marked(entry.path().string() + content)) found.push_back(entry);
  }
  return found;
}

class PlainText : public Tour {
 protected:
  void tour_and_search_files() {
    take_tour(/*hollin_mode=*/false);
    EXPECT_THAT(received.copy(), HasSubstr("Bearer zqmark-key"));
    EXPECT_THAT(received.copy(), HasSubstr("zqmark about the report"));
    EXPECT_THAT(received.copy(), HasSubstr("You: we ship zqmark"));
    EXPECT_NE(rig.ok("list_history", R"({"query": "zqmark"})"), tq_base::Json::array());

    // The home and the data folder lie in it too. The core still runs, so its journal is there, as after a crash.
    const fs::path everything = fs::temp_directory_path();
    const auto planted = rig.data_dir.write("planted", "ZQmark");
    EXPECT_THAT(marked_files(everything), testing::ElementsAre(planted));
  }
};

TEST_F(PlainText, NoSecretAndNoDictatedWordIsInALogOrAFile) {
  if (is_rerun()) return tour_and_search_files();
  const tq_test::TempDir temporary;
  const auto ran = rerun_under(without_network({"env", {}, {{"TMPDIR", temporary.path()}, {"SPDLOG_LEVEL", "debug"}}}));
  EXPECT_THAT(ran.errors, HasSubstr("debug"));
  for (const std::string& stream : {ran.output, ran.errors}) {
    for (const std::string_view line : tq_base::split_lines(stream)) EXPECT_FALSE(is_marked(line)) << line;
  }
  EXPECT_THAT(std::vector<fs::path>(fs::directory_iterator(temporary.path()), {}), IsEmpty());
}

}  // namespace
}  // namespace tq_faults
